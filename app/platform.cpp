/*
 * Linux side of the platform helpers: elevation is an effective uid of 0, the data folder lies
 * under APPDATA, and the login-start setting is handled here. GiristeBaslat uses the scheduled
 * login task when the elevated task exists and giris_ otherwise. The task lookup is cached once,
 * and the task's enabled state is held in an atomic.
 */
#include "app/platform.hpp"

#include <unistd.h>

#include "ekran-win/gorev.hpp"
#include "ortak/dosya.hpp"
#include "ortak/utf8.hpp"

namespace app {

namespace fs = std::filesystem;

bool yonetici_mi() { return ::geteuid() == 0; }

fs::path veri_klasoru(std::optional<std::string_view> appdata) {
  // A missing APPDATA, or one that is not valid UTF-8, gives an empty root, so the result is the
  // bare relative VERI_KLASORU_ADI.
  std::string_view kok = appdata && ortak::utf8_gecerli(*appdata) ? *appdata : std::string_view{};
  return fs::path(kok) / VERI_KLASORU_ADI;
}

fs::path veri_klasoru(const sistem::Ortam& ortam) { return veri_klasoru(ortam.degisken("APPDATA")); }

ortak::Sonuc<> veri_klasorunu_olustur(const fs::path& klasor) {
  return ortak::klasor_olustur(klasor, fs::perms::owner_all);
}

bool SchtasksGorevleri::yonetici_gorevi_var_mi() { return ekranwin::yonetici_gorevi_var_mi(h_); }
bool SchtasksGorevleri::giris_gorevi_etkin_mi() { return ekranwin::giris_gorevi_etkin_mi(h_); }
ortak::Sonuc<> SchtasksGorevleri::giris_gorevi_ayarla(bool acik) { return ekranwin::giris_gorevi_ayarla(h_, acik); }

bool GiristeBaslat::yonetici_gorevi_var() {
  // call_once runs the lookup only once even with concurrent callers; a task created afterwards is
  // never seen by this object.
  std::call_once(sorgulandi_, [&] { yonetici_gorevi_var_ = gorevler_.yonetici_gorevi_var_mi(); });
  return yonetici_gorevi_var_;
}

bool GiristeBaslat::acik_mi() {
  if (!yonetici_gorevi_var()) return giris_.etkin_mi().value_or(false);
  // 0 means not yet asked, 1 means off and 2 means on. Two first callers may both query the task,
  // and the last store stands.
  auto durum = giris_gorevi_durumu_.load(std::memory_order_relaxed);
  if (durum != 0) return durum == 2;
  bool acik = gorevler_.giris_gorevi_etkin_mi();
  giris_gorevi_durumu_.store(acik ? 2 : 1, std::memory_order_relaxed);
  return acik;
}

ortak::Sonuc<> GiristeBaslat::ayarla(bool acik) {
  if (!yonetici_gorevi_var()) return acik ? giris_.etkinlestir() : giris_.kapat();
  // On failure the cached state is left as it was, so acik_mi keeps reporting the earlier value.
  if (auto r = gorevler_.giris_gorevi_ayarla(acik); !r) return r;
  giris_gorevi_durumu_.store(acik ? 2 : 1, std::memory_order_relaxed);
  return {};
}

}  // namespace app
