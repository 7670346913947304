#pragma once
// The application object as this build runs it: the web bridge with browser windows, zenity's file
// dialog, the XDG autostart entry and restart by execv.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "masaustu/uygulama.hpp"
#include "masaustu/yapilandirma.hpp"

namespace masaustu {

struct KopruUygulamasiAyari {
  const UygulamaBaglami* baglam = nullptr;  // lives as long as the application
  std::filesystem::path veri_klasoru;       // browser profile and forwarding files go below it
  std::filesystem::path program;            // what the autostart entry and a restart start
  std::uint16_t port = 0;
  // Where the displays are; when not given, as the pages report them.
  std::function<std::vector<Monitor>()> monitorler;
};

// Error: the bridge could not bind its port (the system's text).
ortak::Sonuc<UygulamaTutamaci> kopru_uygulamasi(UygulamaKurulumu kurulum, const KopruUygulamasiAyari& ayar);

}  // namespace masaustu
