#pragma once
// PNG encoding and decoding of clipboard images.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ortak/hata.hpp"
#include "sistem/pano.hpp"

namespace ekranwin {

// Most bytes a decoded image may take (gray images count two bytes a pixel, all others four).
inline constexpr std::size_t PNG_COZUM_SINIRI = 64u << 20;

// 8-bit RGBA, not interlaced.
ortak::Sonuc<std::vector<std::uint8_t>> png_kodla(const sistem::RgbaGorsel& gorsel);

// Any PNG as 8-bit RGBA: palette and low bit depths expanded, 16-bit channels reduced, an alpha
// channel added where there is none (from the transparency chunk when present).
ortak::Sonuc<sistem::RgbaGorsel> png_coz(std::span<const std::uint8_t> png,
                                         std::size_t sinir = PNG_COZUM_SINIRI);

}  // namespace ekranwin
