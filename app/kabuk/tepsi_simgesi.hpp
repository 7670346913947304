#pragma once
// The tray icon's two images, 68 × 36 pixels, white on transparent: the program's mark (a tablet)
// beside a rounded screen, drawn as an outline while idle and filled while a device is connected.
// The program draws them; the PNG files made from the drawing are embedded in the executable.
#include <cstdint>
#include <span>

#include "masaustu/tepsi.hpp"
#include "ortak/hata.hpp"

namespace app {

inline constexpr std::uint32_t TEPSI_SIMGESI_GENISLIGI = 68;
inline constexpr std::uint32_t TEPSI_SIMGESI_YUKSEKLIGI = 36;

// The drawing, 8-bit RGBA with straight alpha.
masaustu::Simge tepsi_simgesi_ciz(bool bagli);
// The embedded PNG file.
std::span<const std::uint8_t> tepsi_simgesi_png(bool bagli);
// The embedded file decoded.
ortak::Sonuc<masaustu::Simge> tepsi_simgesi(bool bagli);

}  // namespace app
