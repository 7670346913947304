#pragma once
// What lies below the framework's interface: the platform that shows the windows, carries events to
// the pages and tells where the displays are, the file dialog, and the replacement of the process.
// The application object owns one of each; tests put recording ones in their place.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masaustu/komut.hpp"
#include "masaustu/pencere_kaydi.hpp"
#include "masaustu/tepsi.hpp"

namespace masaustu {

class Uygulama;

class Platform : public PencereGozlemcisi {
 public:
  // Called once, before any window exists; the platform hands the pages' requests to `uygulama`.
  virtual void baglan(Uygulama& uygulama) = 0;
  // An event for every window (each page that listens to `ad` receives it).
  virtual void yay(std::string_view ad, const JsonDeger& veri) = 0;
  virtual void tepsi_degisti(const TepsiDurumu& durum) = 0;
  virtual std::vector<Monitor> monitorler() = 0;
  // The loop is ending: every page closes its window.
  virtual void cikiyor() = 0;
  // After `cikiyor` at an exit: the platform ends for good. What it started (browsers) has ended and
  // what it made for them (files) is gone when this returns, and nothing it does afterwards reaches
  // outside the process: windows changed later open nothing.
  virtual void sonlandir() = 0;
};

// The chosen files in their order, or none when the dialog was cancelled.
using DosyaSecimi = std::optional<std::vector<std::filesystem::path>>;

class DosyaSecici {
 public:
  virtual ~DosyaSecici() = default;
  // Asks the user for several existing files and returns at once; `sonuc` is called once, from
  // another thread, with the choice. The calling thread is never blocked.
  virtual void sec(std::string baslik, std::function<void(DosyaSecimi)> sonuc) = 0;
};

// Shows a tray menu itself, for a desktop that asks the program to (its own menu is the usual way).
class MenuGosterici {
 public:
  virtual ~MenuGosterici() = default;
  // Shows the entries near the physical point (x, y) and returns at once; `secildi` is called at most
  // once, from another thread, with the id of the enabled entry chosen.
  virtual void goster(std::vector<MenuOgesiAyari> ogeler, std::int32_t x, std::int32_t y,
                      std::function<void(std::string)> secildi) = 0;
};

}  // namespace masaustu
