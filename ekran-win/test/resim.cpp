/*
 * Fills textures with fixed pictures: colour gradients over a checkerboard of 40-pixel blocks, or
 * xorshift noise seeded from tohum.
 */
#include "ekran-win/test/resim.hpp"

namespace ekranwin::test {

Doku bilinen_resim(std::uint32_t w, std::uint32_t h) {
  Doku d = Doku::yeni(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      auto* p = d.piksel(x, y);
      // Example: x=45, y=10 gives (1+0)%2 = 1, so that block's third byte is 220.
      const bool blok = ((x / 40) + (y / 40)) % 2;
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = blok ? 220 : 30;
    }
  return d;
}

Doku gurultu(std::uint32_t w, std::uint32_t h, std::uint32_t tohum) {
  Doku d = Doku::yeni(w, h);
  // The +1 makes seed 0 start at 1, because a xorshift state of 0 stays 0.
  std::uint32_t s = tohum * 2654435761u + 1;
  for (std::size_t i = 0; i < d.veri.size(); ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    d.veri[i] = static_cast<std::uint8_t>(s);
  }
  return d;
}

}  // namespace ekranwin::test
