#pragma once
// The tray: an icon with a tooltip, a native menu whose entries change text and enabled state, and
// the icon's click events with the icon's rectangle.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ortak/hata.hpp"

namespace masaustu {

class Uygulama;

// An image as 8-bit RGBA pixels, row by row.
struct Simge {
  std::uint32_t genislik = 0;
  std::uint32_t yukseklik = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const Simge&) const = default;
};

struct MenuOgesiAyari {
  std::string id;  // empty for a separator
  std::string metin;
  bool etkin = true;
  std::optional<std::string> hizlandirici;  // "CmdOrCtrl+Q" and the like
  bool ayirici = false;
  bool operator==(const MenuOgesiAyari&) const = default;
};

// A menu's entries, shared by its entry handles and the tray that shows it.
class Menu {
 public:
  // Entries with an id must have different ids: "menü öğesi iki kez var: {id}".
  static ortak::Sonuc<std::shared_ptr<Menu>> yeni(std::vector<MenuOgesiAyari> ogeler);
  std::vector<MenuOgesiAyari> ogeler() const;
  ortak::Sonuc<> metin_ayarla(std::string_view id, std::string metin);
  ortak::Sonuc<> etkin_ayarla(std::string_view id, bool etkin);
  // Called after every change of an entry; set by the tray that shows the menu.
  void degisince(std::function<void()> f);

 private:
  explicit Menu(std::vector<MenuOgesiAyari> ogeler) : ogeler_(std::move(ogeler)) {}
  template <class F>
  ortak::Sonuc<> degistir(std::string_view id, F&& f);
  mutable std::mutex kilit_;
  std::vector<MenuOgesiAyari> ogeler_;
  std::function<void()> degisti_;
};

// One entry of a menu, as the shell keeps it to change it later.
class MenuOgesi {
 public:
  MenuOgesi(std::shared_ptr<Menu> menu, std::string id) : menu_(std::move(menu)), id_(std::move(id)) {}
  const std::string& id() const { return id_; }
  ortak::Sonuc<> metin_ayarla(std::string metin) const { return menu_->metin_ayarla(id_, std::move(metin)); }
  ortak::Sonuc<> etkin_ayarla(bool etkin) const { return menu_->etkin_ayarla(id_, etkin); }

 private:
  std::shared_ptr<Menu> menu_;
  std::string id_;
};

enum class FareDugmesi { Sol, Sag, Orta };
enum class DugmeDurumu { Basili, Birakildi };

// A position or a size: physical pixels, or logical ones to be multiplied by the scale factor.
struct Olcu {
  double x = 0;
  double y = 0;
  bool mantiksal = false;
  bool operator==(const Olcu&) const = default;
};

struct SimgeDikdortgeni {
  Olcu konum;
  Olcu boyut;
  bool operator==(const SimgeDikdortgeni&) const = default;
};

struct TepsiOlayi {
  enum class Tur { Tik, CiftTik, Gir, Hareket, Cik };
  Tur tur = Tur::Tik;
  FareDugmesi dugme = FareDugmesi::Sol;
  DugmeDurumu durum = DugmeDurumu::Birakildi;
  SimgeDikdortgeni dikdortgen;
  bool operator==(const TepsiOlayi&) const = default;
};

struct TepsiAyari {
  std::string id;
  Simge simge;
  bool sablon = false;  // template image (matters on a Mac only)
  std::string ipucu;
  std::shared_ptr<Menu> menu;
  bool sol_tikta_menu = true;
  // Both run on the main thread.
  std::function<void(Uygulama&, const std::string& oge_id)> menu_secildi;
  std::function<void(Uygulama&, const TepsiOlayi&)> tiklandi;
};

// What the tray shows now.
struct TepsiDurumu {
  std::string id;
  Simge simge;
  bool sablon = false;
  std::string ipucu;
  std::vector<MenuOgesiAyari> menu;
  bool sol_tikta_menu = true;
};

class TepsiModeli;

// A handle of the tray icon; usable from any thread.
class Tepsi {
 public:
  explicit Tepsi(std::shared_ptr<TepsiModeli> model) : model_(std::move(model)) {}
  const std::string& id() const;
  TepsiDurumu durum() const;
  void simge_ayarla(Simge simge) const;
  void ipucu_ayarla(std::string ipucu) const;
  // The entry of the tray's menu with this id.
  std::optional<MenuOgesi> oge(std::string_view id) const;

 private:
  std::shared_ptr<TepsiModeli> model_;
};

// The tray's state and handlers; each change is reported to `degisti` (the platform below).
class TepsiModeli {
 public:
  TepsiModeli(TepsiAyari ayar, std::function<void(const TepsiDurumu&)> degisti);
  TepsiDurumu durum() const;
  void simge_ayarla(Simge simge);
  void ipucu_ayarla(std::string ipucu);
  const TepsiAyari& ayar() const { return ayar_; }

 private:
  void bildir();
  TepsiAyari ayar_;
  std::function<void(const TepsiDurumu&)> degisti_;
  mutable std::mutex kilit_;
  Simge simge_;
  std::string ipucu_;
};

}  // namespace masaustu
