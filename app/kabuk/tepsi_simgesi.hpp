#pragma once
// The tray icon's two images, 68 × 36 pixels on transparent: the program's mark (a tablet) beside a
// rounded screen, drawn as an outline while idle and filled while a device is connected. The mark
// is white with a dark edge round it, so that it reads on light panels as well as dark ones (the
// white against a dark panel, the edge against a light one). The program draws them; the PNG
// files made from the drawing are embedded in the executable.
#include <array>
#include <cstdint>
#include <span>

#include "masaustu/tepsi.hpp"
#include "ortak/hata.hpp"

namespace app {

inline constexpr std::uint32_t TEPSI_SIMGESI_GENISLIGI = 68;
inline constexpr std::uint32_t TEPSI_SIMGESI_YUKSEKLIGI = 36;
// The dark edge round the white mark: its width in pixels and its colour.
inline constexpr double TEPSI_SIMGESI_KENAR_KALINLIGI = 1.75;
inline constexpr std::array<std::uint8_t, 3> TEPSI_SIMGESI_KENAR_RENGI{0x1c, 0x1c, 0x1e};

// The drawing, 8-bit RGBA with straight alpha.
masaustu::Simge tepsi_simgesi_ciz(bool bagli);
// The embedded PNG file.
std::span<const std::uint8_t> tepsi_simgesi_png(bool bagli);
// The embedded file decoded.
ortak::Sonuc<masaustu::Simge> tepsi_simgesi(bool bagli);

}  // namespace app
