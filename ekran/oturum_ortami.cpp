#include "ekran/oturum_ortami.hpp"

#include <cstdlib>

#include "ortak/dosya.hpp"
#include "ortak/utf8.hpp"

namespace ekran {

OturumOrtami OturumOrtami::yeni(std::string ad, std::shared_ptr<const Kimlik> kimlik, TaninanlarPtr taninanlar,
                                ortak::Gonderici<OnayIstegi> onay_gonderici,
                                ortak::Gonderici<OturumOlayi> olay_gonderici, std::uint32_t en_cok_kbit,
                                std::uint64_t piksel_butcesi, std::uint8_t en_cok_akis,
                                std::shared_ptr<std::atomic<bool>> eslesme_acik) {
  return OturumOrtami{
      .ad = std::move(ad),
      .kimlik = std::move(kimlik),
      .taninanlar = std::move(taninanlar),
      .onay_gonderici = std::move(onay_gonderici),
      .olay_gonderici = std::move(olay_gonderici),
      .en_cok_kbit = en_cok_kbit,
      .piksel_butcesi = piksel_butcesi,
      .en_cok_akis = en_cok_akis,
      .eslesme_acik = std::move(eslesme_acik),
      .indirme_klasoru = ekran::indirme_klasoru(),
      .baglantilar = std::make_shared<BagliOturumlar>(),
      .en_cok_tablet = std::make_shared<std::atomic<unsigned>>(1),
      // Its only receiver would be dropped at once: nobody listens until a session subscribes.
      .yayin = ortak::Yayin<HostMesaji>(YAYIN_KAPASITESI),
  };
}

unsigned OturumOrtami::tablet_siniri() const {
  auto n = en_cok_tablet->load();
  return n == 0 ? 1 : n;
}

std::filesystem::path indirme_klasoru() {
  const char* profil = std::getenv("USERPROFILE");
  if (profil && ortak::utf8_gecerli(profil)) return std::filesystem::path(profil) / "Downloads";
  return ortak::gecici_klasor();
}

}  // namespace ekran
