#pragma once
// A platform whose tray also shows on the Linux desktop: windows, events to the pages and displays
// go to the platform below unchanged; the tray's state goes there too (the in-process model) and to
// the StatusNotifierItem (sni/oge.hpp), whose clicks and menu choices come back to the application
// as the platform's tray events.
#include <memory>

#include "masaustu/platform.hpp"
#include "masaustu/sni/oge.hpp"

namespace masaustu::sni {

class TepsiPlatformu final : public Platform {
 public:
  // `menu_gosterici`: shows the menu when the desktop asks the program to; none: nothing shows then.
  TepsiPlatformu(std::unique_ptr<Platform> alt, Ayar ayar, std::shared_ptr<MenuGosterici> menu_gosterici);
  ~TepsiPlatformu() override;

  void baglan(Uygulama& uygulama) override;
  void pencere_degisti(PencereIslemi islem, const PencereDurumu& durum) override;
  void yay(std::string_view ad, const JsonDeger& veri) override;
  void tepsi_degisti(const TepsiDurumu& durum) override;
  std::vector<Monitor> monitorler() override;
  void cikiyor() override;
  void sonlandir() override;

 private:
  std::unique_ptr<Platform> alt_;
  Ayar ayar_;
  std::shared_ptr<MenuGosterici> menu_gosterici_;
  // Built by `baglan`; its thread reaches the application, so it goes first.
  std::unique_ptr<Oge> oge_;
};

}  // namespace masaustu::sni
