#pragma once
// The application object as this build runs it: the web bridge with browser windows, zenity's file
// dialog, the XDG autostart entry, restart by execv and, when asked for, the tray on the desktop's
// panel.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "masaustu/sni/oge.hpp"
#include "masaustu/uygulama.hpp"
#include "masaustu/x_yerlestirici.hpp"
#include "masaustu/yapilandirma.hpp"

namespace masaustu {

struct KopruUygulamasiAyari {
  const UygulamaBaglami* baglam = nullptr;  // lives as long as the application
  // The browser profile and the forwarding files (which carry the windows' secrets) go into its
  // folder "tarayici" (tarayici_klasoru); none (a refused data folder): into a private temporary folder, removed when
  // the application goes.
  std::optional<std::filesystem::path> veri_klasoru;
  std::filesystem::path program;            // what the autostart entry and a restart start
  std::uint16_t port = 0;
  // How long a browser window asked for may take until its page connects; none: the bridge's own.
  std::optional<std::chrono::milliseconds> acilis_suresi;
  // Where the displays are; when not given, as the pages report them.
  std::function<std::vector<Monitor>()> monitorler;
  // How the browser's windows are reached on the X display to be placed; none: DISPLAY through xcb.
  XBaglayici x_baglan;
  // The tray also on the desktop's panel, as a StatusNotifierItem on the session bus; none: the tray
  // stays inside the program (the framework's model).
  std::optional<sni::Ayar> masaustu_tepsisi;
};

// The windows' browser in the data folder: its profile and the forwarding files.
std::filesystem::path tarayici_klasoru(const std::filesystem::path& veri_klasoru);

// Error: the bridge could not bind its port, or the temporary folder could not be made (the
// system's text).
ortak::Sonuc<UygulamaTutamaci> kopru_uygulamasi(UygulamaKurulumu kurulum, const KopruUygulamasiAyari& ayar);

}  // namespace masaustu
