#pragma once
// The tray menu as a com.canonical.dbusmenu object on the bus: the host reads the layout and the
// items' properties, is told of changes (ItemsPropertiesUpdated, LayoutUpdated) and reports clicks
// (Event). Used only on the bus's thread (sni/veri_yolu.hpp).
#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <string>

#include "masaustu/sni/menu_modeli.hpp"

namespace masaustu::sni {

inline constexpr const char* MENU_YOLU = "/MenuBar";

class MenuNesnesi {
 public:
  // `secildi`: an enabled entry was clicked, with the framework's id.
  explicit MenuNesnesi(std::function<void(const std::string&)> secildi) : secildi_(std::move(secildi)) {}
  MenuNesnesi(const MenuNesnesi&) = delete;
  MenuNesnesi& operator=(const MenuNesnesi&) = delete;

  // Puts the object on the bus at MENU_YOLU. Negative errno on failure.
  int kur(sd_bus* yol);
  // The menu as it is now; tells the host what changed.
  void guncelle(sd_bus* yol, DbusMenusu yeni);
  const DbusMenusu& menu() const { return menu_; }

 private:
  static int duzen_al(sd_bus_message* m, void* self, sd_bus_error* e);
  static int grup_ozellikleri(sd_bus_message* m, void* self, sd_bus_error* e);
  static int ozellik_al(sd_bus_message* m, void* self, sd_bus_error* e);
  static int olay(sd_bus_message* m, void* self, sd_bus_error* e);
  static int olay_grubu(sd_bus_message* m, void* self, sd_bus_error* e);
  static int gosterilecek(sd_bus_message* m, void* self, sd_bus_error* e);
  static int gosterilecek_grup(sd_bus_message* m, void* self, sd_bus_error* e);
  static int nesne_ozelligi(sd_bus* b, const char* yol, const char* arayuz, const char* ad, sd_bus_message* cevap,
                            void* self, sd_bus_error* e);
  static const sd_bus_vtable TABLO[];

  // The item's properties, the root's included; none for an unknown number.
  const Ozellikler* ozellikler(std::int32_t id) const;
  // Acts on one event; false for an unknown number.
  bool isle(std::int32_t id, const char* olay_adi);

  std::function<void(const std::string&)> secildi_;
  DbusMenusu menu_;
  Ozellikler kok_ = kok_ozellikleri();
  std::uint32_t surum_ = 1;
};

}  // namespace masaustu::sni
