/*
 * Builds PNG bytes in memory with spng from raw rows in the file's own colour type and bit depth,
 * with optional palette and transparency chunks. It also packs 16-bit samples in host order.
 */
#include "ekran-win/test/png_ornegi.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ekranwin::test {

std::vector<std::uint8_t> png_yaz(std::uint32_t g, std::uint32_t y, std::uint8_t tur, std::uint8_t derinlik,
                                  std::vector<std::uint8_t> ham, const spng_trns* trns, const spng_plte* plte) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx{spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free};
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // The last three fields are compression, filter and interlace, all 0, so the image is written
  // without interlacing.
  spng_ihdr ihdr{g, y, derinlik, tur, 0, 0, 0};
  EXPECT_EQ(spng_set_ihdr(ctx.get(), &ihdr), 0);
  if (plte) spng_set_plte(ctx.get(), const_cast<spng_plte*>(plte));
  if (trns) spng_set_trns(ctx.get(), const_cast<spng_trns*>(trns));
  // Failures show up only as gtest expectations; the function still returns whatever buffer spng
  // hands back.
  EXPECT_EQ(spng_encode_image(ctx.get(), ham.data(), ham.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  std::size_t n = 0;
  int e = 0;
  auto* b = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx.get(), &n, &e));
  std::vector<std::uint8_t> v(b, b + n);
  // The buffer from spng_get_png_buffer belongs to the caller, so it is copied and then freed with
  // free.
  std::free(b);
  return v;
}

std::vector<std::uint8_t> u16(std::initializer_list<std::uint16_t> degerler) {
  std::vector<std::uint8_t> v(degerler.size() * 2);
  // Each value is copied in host order; on a little-endian host {0x0102} becomes the bytes 02 01.
  std::memcpy(v.data(), std::data(degerler), v.size());
  return v;
}

}  // namespace ekranwin::test
