#pragma once
// Known pictures for capture and encoding checks.
#include <cstdint>

#include "ekran-win/doku.hpp"

namespace ekranwin::test {

// Gradients and a checkerboard of solid blocks: structure everywhere, easy to compress.
Doku bilinen_resim(std::uint32_t genislik, std::uint32_t yukseklik);

// Pseudo-random pixels that change with `tohum`: as hard to compress as a picture gets.
Doku gurultu(std::uint32_t genislik, std::uint32_t yukseklik, std::uint32_t tohum);

}  // namespace ekranwin::test
