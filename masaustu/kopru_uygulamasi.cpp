/*
 * Builds the application from its parts. The caller's settings and shared context fill the web
 * bridge's settings. A browser opener is chosen, using either the given data folder or a temporary
 * folder. The bridge is then started and, when a desktop tray is asked for, wrapped by the tray
 * platform. The zenity file dialog, the XDG autostart entry and the restart hook are added last. A
 * failure to make the temporary folder or to start the bridge returns that error before any
 * application exists.
 */
#include "masaustu/kopru_uygulamasi.hpp"

#include <cstdlib>

#include "masaustu/kopru.hpp"
#include "masaustu/pencere_acici.hpp"
#include "masaustu/sni/tepsi_platformu.hpp"
#include "masaustu/yeniden_baslat.hpp"
#include "masaustu/zenity.hpp"
#include "ortak/dosya.hpp"

namespace masaustu {

namespace {

// An unset variable gives none, and a set variable gives its text as a view, so klasor_bul can
// tell the two apart.
std::optional<std::string_view> degisken(const char* ad) {
  const char* d = std::getenv(ad);
  if (!d) return std::nullopt;
  return std::string_view(d);
}

}  // namespace

std::filesystem::path tarayici_klasoru(const std::filesystem::path& veri_klasoru) { return veri_klasoru / "tarayici"; }

ortak::Sonuc<UygulamaTutamaci> kopru_uygulamasi(UygulamaKurulumu kurulum, const KopruUygulamasiAyari& ayar) {
  KopruAyari k;
  k.port = ayar.port;
  if (ayar.acilis_suresi) k.acilis_suresi = *ayar.acilis_suresi;
  k.sayfalar = ayar.baglam->sayfalar;
  k.politika = ayar.baglam->kayit.politika;
  k.izinler = &ayar.baglam->izinler;
  k.monitorler = ayar.monitorler;
  auto secim = tarayici_sec();
  // A connector is replaced only when the caller gives one; otherwise tarayici_sec's choice
  // stands.
  if (ayar.x_baglan) secim.x_baglan = ayar.x_baglan;
  secim.monitorler = ayar.monitorler;
  if (ayar.veri_klasoru) {
    k.acici = std::make_unique<TarayiciAcici>(tarayici_klasoru(*ayar.veri_klasoru), std::move(secim));
  } else {
    // With no data folder, kur makes the temporary folder and builds the opener inside it; if the
    // folder cannot be made, the function returns here.
    auto acici = GeciciKlasordeAcici::kur(
        [&](const std::filesystem::path& klasor) { return std::make_unique<TarayiciAcici>(klasor / "tarayici", secim); });
    if (!acici) return ortak::hata(acici.error());
    k.acici = std::move(*acici);
  }
  auto kopru = WebKoprusu::baslat(std::move(k));
  if (!kopru) return ortak::hata(kopru.error());
  // One process runner is shared by the tray's zenity menu and the file dialog.
  auto calistirici = std::make_shared<sistem::SurecCalistirici>();
  UygulamaAltyapisi a;
  a.platform = std::move(*kopru);
  // The tray platform takes ownership of the bridge and wraps it, so the application reaches the
  // bridge through the tray.
  if (ayar.masaustu_tepsisi)
    a.platform = std::make_unique<sni::TepsiPlatformu>(
        std::move(a.platform), *ayar.masaustu_tepsisi,
        std::make_shared<ZenityMenusu>(calistirici, ZenitySecici::bul(), std::string(URUN_ADI)));
  a.dosya_secici = std::make_unique<ZenitySecici>(calistirici, ZenitySecici::bul());
  a.oturum_acilisi = std::make_unique<sistem::XdgOturumAcilisi>(
      sistem::XdgOturumAcilisi::klasor_bul(degisken("XDG_CONFIG_HOME"), degisken("HOME")), ayar.program);
  // The program path is captured by value, so a restart still works after ayar is gone.
  a.yeniden_baslatici = [program = ayar.program] { return sureci_yenile(program); };
  return Uygulama::yeni(std::move(kurulum), std::move(a));
}

}  // namespace masaustu
