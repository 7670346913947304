#include "masaustu/kopru_uygulamasi.hpp"

#include <cstdlib>

#include "masaustu/kopru.hpp"
#include "masaustu/pencere_acici.hpp"
#include "masaustu/yeniden_baslat.hpp"
#include "masaustu/zenity.hpp"

namespace masaustu {

namespace {

std::optional<std::string_view> degisken(const char* ad) {
  const char* d = std::getenv(ad);
  if (!d) return std::nullopt;
  return std::string_view(d);
}

}  // namespace

ortak::Sonuc<UygulamaTutamaci> kopru_uygulamasi(UygulamaKurulumu kurulum, const KopruUygulamasiAyari& ayar) {
  KopruAyari k;
  k.port = ayar.port;
  k.sayfalar = ayar.baglam->sayfalar;
  k.politika = ayar.baglam->kayit.politika;
  k.izinler = &ayar.baglam->izinler;
  k.monitorler = ayar.monitorler;
  k.acici = std::make_unique<TarayiciAcici>(ayar.veri_klasoru / "tarayici", tarayici_sec());
  auto kopru = WebKoprusu::baslat(std::move(k));
  if (!kopru) return ortak::hata(kopru.error());
  UygulamaAltyapisi a;
  a.platform = std::move(*kopru);
  a.dosya_secici = std::make_unique<ZenitySecici>(std::make_shared<sistem::SurecCalistirici>(), ZenitySecici::bul());
  a.oturum_acilisi = std::make_unique<sistem::XdgOturumAcilisi>(
      sistem::XdgOturumAcilisi::klasor_bul(degisken("XDG_CONFIG_HOME"), degisken("HOME")), ayar.program);
  a.yeniden_baslatici = [program = ayar.program] { return sureci_yenile(program); };
  return Uygulama::yeni(std::move(kurulum), std::move(a));
}

}  // namespace masaustu
