/*
 * Wraps another platform: every call is forwarded unchanged to `alt_`, and tray states also go to
 * an `Oge` that `baglan` creates. Before `baglan` runs, `oge_` is null and tray changes reach only
 * `alt_`. Clicks and menu choices from the item are routed back into the application as its tray
 * and menu events.
 */
#include "masaustu/sni/tepsi_platformu.hpp"

#include "masaustu/uygulama.hpp"

namespace masaustu::sni {

TepsiPlatformu::TepsiPlatformu(std::unique_ptr<Platform> alt, Ayar ayar, std::shared_ptr<MenuGosterici> menu_gosterici)
    : alt_(std::move(alt)), ayar_(std::move(ayar)), menu_gosterici_(std::move(menu_gosterici)) {}

// Stops the item, and with it its bus thread that calls into the application, before the other
// members are destroyed.
TepsiPlatformu::~TepsiPlatformu() { oge_.reset(); }

void TepsiPlatformu::baglan(Uygulama& uygulama) {
  alt_->baglan(uygulama);
  OgeIsleyicileri i;
  // The application outlives the item (it owns this platform); both calls only post to its loop.
  i.olay = [&uygulama](const TepsiOlayi& o) { uygulama.tepsi_olayi(o); };
  i.secildi = [&uygulama](const std::string& id) { uygulama.menu_olayi(id); };
  if (menu_gosterici_) {
    // The choice comes later from another thread, when the application may be gone.
    i.menu_ac = [g = menu_gosterici_, zayif = uygulama.weak_from_this()](const std::vector<MenuOgesiAyari>& ogeler,
                                                                         std::int32_t x, std::int32_t y) {
      g->goster(ogeler, x, y, [zayif](std::string id) {
        if (auto u = zayif.lock()) u->menu_olayi(std::move(id));
      });
    };
  }
  oge_ = std::make_unique<Oge>(ayar_, std::move(i));
}

void TepsiPlatformu::pencere_degisti(PencereIslemi islem, const PencereDurumu& durum) {
  alt_->pencere_degisti(islem, durum);
}

void TepsiPlatformu::yay(std::string_view ad, const JsonDeger& veri) { alt_->yay(ad, veri); }

void TepsiPlatformu::tepsi_degisti(const TepsiDurumu& durum) {
  alt_->tepsi_degisti(durum);
  // `alt_` is updated first and regardless of the bus, so the in-process model stays current even
  // when no bus connection exists.
  if (oge_) oge_->goster(durum);
}

std::vector<Monitor> TepsiPlatformu::monitorler() { return alt_->monitorler(); }

void TepsiPlatformu::cikiyor() { alt_->cikiyor(); }

void TepsiPlatformu::sonlandir() { alt_->sonlandir(); }

}  // namespace masaustu::sni
