/*
 * Answers the host's platform questions: whether the process counts as elevated, where the
 * per-user data folder lies and how it is created, and whether start at login is on. The data
 * folder is taken from the first environment value that is an absolute UTF-8 path, and otherwise
 * from the account database. GiristeBaslat decides once per process whether the elevated task
 * exists. From then on, start-at-login reads and writes go either to the scheduled-task operations
 * or to the per-user login entry. The logon task's state is cached in an atomic, so after the
 * first read it is not asked for again.
 */
#include "app/host/platform.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "ekran-win/gorev.hpp"
#include "ortak/dosya.hpp"
#include "ortak/utf8.hpp"
#include "sistem/simule_makine.hpp"

namespace app {

namespace fs = std::filesystem;

bool yonetici_mi(bool kok_sayilir) {
  // Root counts only when kok_sayilir is true. Otherwise the process is elevated only when
  // GOREV_YETKISI is set to a non-empty value; a set but empty variable reads as not elevated.
  if (kok_sayilir && ::geteuid() == 0) return true;
  const char* gorev = std::getenv(sistem::GOREV_YETKISI);
  return gorev && *gorev;
}

namespace {

// The value as an absolute path; none for an unset, empty, relative or not UTF-8 value.
std::optional<fs::path> mutlak(std::optional<std::string_view> deger) {
  if (!deger || !ortak::utf8_gecerli(*deger)) return std::nullopt;
  fs::path yol(*deger);
  if (!yol.is_absolute()) return std::nullopt;
  return yol;
}

// The home folder of the process's user in the account database.
std::optional<fs::path> hesap_ev_klasoru() {
  // sysconf returns -1 when it knows no limit, and the buffer then falls back to 16384 bytes. A
  // failing getpwuid_r, or a user with no entry, gives no home.
  long boy = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> tampon(boy > 0 ? static_cast<std::size_t>(boy) : 16384);
  passwd pw{};
  passwd* bulunan = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, tampon.data(), tampon.size(), &bulunan) != 0 || !bulunan) return std::nullopt;
  // The database's home goes through mutlak, so a relative or non-UTF-8 pw_dir is refused like one
  // from HOME.
  return mutlak(bulunan->pw_dir ? std::optional<std::string_view>(bulunan->pw_dir) : std::nullopt);
}

}  // namespace

ortak::Sonuc<fs::path> veri_klasoru(const KullaniciKlasorleri& o) {
  // Candidates are tried in order: APPDATA, XDG_CONFIG_HOME, HOME, then the account. Example:
  // APPDATA "goreli" and XDG "goreli/cfg" are both relative and refused, so HOME "/home/a" gives
  // "/home/a/.config/" plus the folder name.
  if (auto appdata = mutlak(o.appdata)) return *appdata / VERI_KLASORU_ADI;
  if (auto xdg = mutlak(o.xdg_config_home)) return *xdg / VERI_KLASORU_ADI;
  auto ev = mutlak(o.home);
  if (!ev) ev = hesap_ev_klasoru();
  if (!ev) return ortak::hata("veri klasörü bulunamadı (APPDATA ve HOME tanımlı değil)");
  return *ev / ".config" / VERI_KLASORU_ADI;
}

ortak::Sonuc<fs::path> veri_klasoru(const sistem::Ortam& ortam) {
  // The strings live in these locals until the inner call returns. The views that
  // KullaniciKlasorleri holds are valid only for that call.
  auto appdata = ortam.degisken("APPDATA");
  auto xdg = ortam.degisken("XDG_CONFIG_HOME");
  auto home = ortam.degisken("HOME");
  auto kisa = [](const std::optional<std::string>& d) -> std::optional<std::string_view> {
    if (!d) return std::nullopt;
    return std::string_view(*d);
  };
  return veri_klasoru(KullaniciKlasorleri{kisa(appdata), kisa(xdg), kisa(home)});
}

ortak::Sonuc<> veri_klasorunu_olustur(const fs::path& klasor) {
  // owner_all gives mode 0700.
  return ortak::klasor_olustur(klasor, fs::perms::owner_all);
}

bool SchtasksGorevleri::yonetici_gorevi_var_mi() { return ekranwin::yonetici_gorevi_var_mi(h_); }
bool SchtasksGorevleri::giris_gorevi_etkin_mi() { return ekranwin::giris_gorevi_etkin_mi(h_); }
ortak::Sonuc<> SchtasksGorevleri::giris_gorevi_ayarla(bool acik) { return ekranwin::giris_gorevi_ayarla(h_, acik); }

bool GiristeBaslat::yonetici_gorevi_var() {
  // The first caller asks the tool, and callers on other threads wait for it. The answer then
  // stays fixed for the life of the object.
  std::call_once(sorgulandi_, [&] { yonetici_gorevi_var_ = gorevler_.yonetici_gorevi_var_mi(); });
  return yonetici_gorevi_var_;
}

bool GiristeBaslat::acik_mi() {
  // Without the elevated task, the desktop entry is read on every call, and a read error counts as
  // off.
  if (!yonetici_gorevi_var()) return giris_.etkin_mi().value_or(false);
  auto durum = giris_gorevi_durumu_.load(std::memory_order_relaxed);
  // A cached 1 or 2 is returned without asking again. Relaxed ordering means two threads reading 0
  // at once may both ask the tool; each stores a whole byte.
  if (durum != 0) return durum == 2;
  bool acik = gorevler_.giris_gorevi_etkin_mi();
  giris_gorevi_durumu_.store(acik ? 2 : 1, std::memory_order_relaxed);
  return acik;
}

ortak::Sonuc<> GiristeBaslat::ayarla(bool acik) {
  if (!yonetici_gorevi_var()) return acik ? giris_.etkinlestir() : giris_.kapat();
  // The cache changes only after the tool succeeds, so a refused change leaves the reported state
  // as it was.
  if (auto r = gorevler_.giris_gorevi_ayarla(acik); !r) return r;
  giris_gorevi_durumu_.store(acik ? 2 : 1, std::memory_order_relaxed);
  return {};
}

}  // namespace app
