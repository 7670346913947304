#include "masaustu/pencere_acici.hpp"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ortak/dosya.hpp"
#include "masaustu/tarayici_profili.hpp"
#include "sistem/acici.hpp"

namespace masaustu {

namespace fs = std::filesystem;

namespace {

bool degisken_var(const char* ad) {
  const char* d = std::getenv(ad);
  return d && *d;
}

}  // namespace

std::string dosya_adresi(const fs::path& dosya) {
  // What a URL path keeps as it is; the browser names an app window after the escaped form.
  static constexpr std::string_view SADE = "-._~/!$&'()*+,;=:@";
  std::string a = "file://";
  for (unsigned char c : dosya.string()) {
    if ((c < 0x80 && std::isalnum(c)) || SADE.find(static_cast<char>(c)) != std::string_view::npos)
      a.push_back(static_cast<char>(c));
    else
      a += fmt::format("%{:02X}", c);
  }
  return a;
}

TarayiciSecimi tarayici_sec() {
  TarayiciSecimi s;
  s.ekran_var = degisken_var("DISPLAY") || degisken_var("WAYLAND_DISPLAY");
  if (auto yol = sistem::program_yolu("chromium")) s.chromium = fs::absolute(*yol);
  if (degisken_var("DISPLAY")) s.x_baglan = x_baglayici("");
  s.yonetici = ::geteuid() == 0;
  return s;
}

std::string yonlendirme_sayfasi(const std::string& adres) {
  return fmt::format("<!doctype html><meta charset=\"utf-8\"><title>Ravez Oduvavi</title><script>location.replace({})</script>",
                     nlohmann::json(adres).dump());
}

void onceki_kopyadan_devral(const fs::path& klasor, std::chrono::milliseconds pay) {
  const auto profil = klasor / "profil";
  profil_tarayicisini_bitir(profil, pay);
  tekil_kalintilari_sil(profil);
  std::vector<fs::path> kalanlar;
  std::error_code e;
  for (auto& g : fs::directory_iterator(klasor, e)) {
    auto ad = g.path().filename().string();
    if (ad.starts_with("ac-") && ad.ends_with(".html") && fs::is_regular_file(g.symlink_status(e))) kalanlar.push_back(g.path());
  }
  for (auto& k : kalanlar) fs::remove(k, e);
}

TarayiciAcici::TarayiciAcici(fs::path klasor, TarayiciSecimi secim, TarayiciSahipligi sahiplik)
    : klasor_(std::move(klasor)), secim_(std::move(secim)), sahiplik_(sahiplik) {
  if (secim_.chromium) tarayicilar_ = std::make_unique<TarayiciSurecleri>(profil(), sahiplik_);
  if (secim_.ekran_var && secim_.chromium && secim_.x_baglan)
    yerlestirici_ = XYerlestirici::baslat(secim_.x_baglan, {secim_.monitorler});
}

TarayiciAcici::~TarayiciAcici() {
  kapat();
  yerlestirici_.reset();
}

bool TarayiciAcici::saklar() const { return yerlestirici_ != nullptr; }

void TarayiciAcici::kapat() {
  std::lock_guard acilis(acilis_kilidi_);
  // The user's own browser (xdg-open) is not ours to end.
  if (tarayicilar_) tarayicilar_->bitir();
  // No browser of ours is left on them: no window is left on a file that is gone.
  std::set<std::pair<std::uint64_t, std::uint64_t>> dosyalar;
  {
    std::lock_guard k(kilit_);
    dosyalar.swap(dosyalar_);
  }
  std::error_code e;
  for (auto& [kimlik, acilis] : dosyalar) fs::remove(yonlendirme_dosyasi(kimlik, acilis), e);
}

fs::path TarayiciAcici::yonlendirme_dosyasi(std::uint64_t kimlik, std::uint64_t acilis) const {
  return klasor_ / fmt::format("ac-{}-{}.html", kimlik, acilis);
}

std::vector<std::string> TarayiciAcici::chromium_argumanlari(const PencereDurumu& d, const fs::path& dosya) const {
  std::vector<std::string> a = {
      "--app=" + dosya_adresi(dosya),
      "--user-data-dir=" + (klasor_ / "profil").string(),
      "--no-first-run",
      "--no-default-browser-check",
      "--class=ravez-oduvavi",
      fmt::format("--window-size={},{}", std::lround(d.boyut.genislik), std::lround(d.boyut.yukseklik)),
  };
  // The placer shows a window where it belongs: one launched hidden, or without a place, starts off
  // the screen, where nothing of it shows until then.
  auto konum = d.konum;
  if (yerlestirici_ && (!d.gorunur || !konum)) konum = EKRAN_DISI;
  if (konum) a.push_back(fmt::format("--window-position={},{}", konum->x, konum->y));
  if (secim_.yonetici) a.push_back("--no-sandbox");
  return a;
}

void TarayiciAcici::ac(const PencereDurumu& d, const std::string& adres, std::uint64_t acilis) {
  std::lock_guard acilis_sirasi(acilis_kilidi_);
  if (!secim_.ekran_var) {
    std::lock_guard k(kilit_);
    if (basilanlar_.insert(d.kimlik).second) {
      std::fprintf(stdout, "%s penceresi: %s\n", d.ayar.etiket.c_str(), adres.c_str());
      std::fflush(stdout);
    }
    return;
  }
  auto dosya = yonlendirme_dosyasi(d.kimlik, acilis);
  if (auto r = ortak::klasor_olustur(klasor_, fs::perms::owner_all); !r) {
    std::fprintf(stderr, "%s penceresi açılamadı: %s\n", d.ayar.etiket.c_str(), r.error().mesaj.c_str());
    return;
  }
  if (auto r = ortak::atomik_yaz(dosya, yonlendirme_sayfasi(adres), fs::perms::owner_read | fs::perms::owner_write);
      !r) {
    std::fprintf(stderr, "%s penceresi açılamadı: %s\n", d.ayar.etiket.c_str(), r.error().mesaj.c_str());
    return;
  }
  {
    std::lock_guard k(kilit_);
    dosyalar_.emplace(d.kimlik, acilis);
  }
  // The program's pages are in the user's language already: a new profile offers no translation
  // (the browser has no switch for it, only this preference).
  auto tercihler = klasor_ / "profil" / "Default" / "Preferences";
  if (!fs::exists(tercihler) && ortak::klasor_olustur(tercihler.parent_path(), fs::perms::owner_all))
    (void)ortak::atomik_yaz(tercihler, R"({"translate":{"enabled":false}})");
  // The browser's own messages go to a file beside its profile, not into the program's output.
  auto cikti = klasor_ / "tarayici.log";
  ortak::Sonuc<> r;
  if (secim_.chromium) {
    tarayicilar_->bitenleri_temizle();
    // Killed or crashed, the program takes its browser with it. SIGHUP: on one Chromium ends as
    // when asked, singleton links and folder removed (on SIGTERM it ends as at the session's end,
    // leaving them); a second, which the system sends as our threads end one by one, kills it
    // where it stands, and the next start removes what it left.
    auto s = sistem::SahipliSurec::baslat(*secim_.chromium, chromium_argumanlari(d, dosya), cikti, SIGHUP);
    if (s)
      tarayicilar_->ekle(std::move(*s));
    else
      r = ortak::hata(s.error());
  } else {
    // The user's own browser: not ours to keep or end.
    r = sistem::baslat_ve_birak(secim_.xdg_open, {dosya_adresi(dosya)}, cikti);
  }
  if (!r) std::fprintf(stderr, "%s penceresi açılamadı: %s\n", d.ayar.etiket.c_str(), r.error().mesaj.c_str());
}

void TarayiciAcici::acilacak(const PencereDurumu& d, std::uint64_t acilis) {
  if (!yerlestirici_) return;
  std::function<void(bool)> gidince;
  {
    std::lock_guard k(kilit_);
    if (gitti_) gidince = [gitti = gitti_, kimlik = d.kimlik, acilis](bool ekrandaydi) { gitti(kimlik, acilis, ekrandaydi); };
  }
  // Announced before the browser starts, so that its window is known when it is made.
  yerlestirici_->bekle(d.kimlik, uygulama_adi(dosya_adresi(yonlendirme_dosyasi(d.kimlik, acilis))), x_yerlesimi(d),
                       std::move(gidince));
}

void TarayiciAcici::gidince(TarayiciPenceresiGitti gitti) {
  std::lock_guard k(kilit_);
  gitti_ = std::move(gitti);
}

void TarayiciAcici::degisti(const PencereDurumu& d) {
  if (yerlestirici_) yerlestirici_->degistir(d.kimlik, x_yerlesimi(d));
}

void TarayiciAcici::odakla(std::uint64_t kimlik) {
  if (yerlestirici_) yerlestirici_->odakla(kimlik);
}

GeciciKlasordeAcici::~GeciciKlasordeAcici() {
  ic_.reset();
  (void)ortak::agaci_sil(klasor_);
}

ortak::Sonuc<std::unique_ptr<PencereAcici>> GeciciKlasordeAcici::kur(
    const std::function<std::unique_ptr<PencereAcici>(const fs::path&)>& yap) {
  auto sablon = (ortak::gecici_klasor() / "ravez-oduvavi-XXXXXX").string();
  if (!::mkdtemp(sablon.data())) return ortak::hata(ortak::sistem_hatasi(errno));
  std::unique_ptr<GeciciKlasordeAcici> a(new GeciciKlasordeAcici(sablon));
  a->ic_ = yap(a->klasor_);
  return std::unique_ptr<PencereAcici>(std::move(a));
}

void TarayiciAcici::bitti(std::uint64_t kimlik, std::uint64_t acilis) {
  {
    std::lock_guard k(kilit_);
    if (!dosyalar_.erase({kimlik, acilis})) return;
  }
  std::error_code e;
  fs::remove(yonlendirme_dosyasi(kimlik, acilis), e);
}

}  // namespace masaustu
