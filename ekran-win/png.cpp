/*
 * Encodes an RGBA image to PNG in memory and decodes any PNG to 8-bit RGBA, both through libspng.
 * Each libspng failure becomes an error that carries the library's message. Each function holds
 * its context in a unique_ptr, so the context is freed on every return path.
 */
#include "ekran-win/png.hpp"

#include <spng.h>

#include <memory>

namespace ekranwin {

namespace {

struct SpngSil {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Spng = std::unique_ptr<spng_ctx, SpngSil>;

// Joins the caller's context text with libspng's message for the error code.
std::unexpected<ortak::Hata> spng_hatasi(std::string_view ne, int kod) {
  return ortak::hata(ne, spng_strerror(kod));
}

}  // namespace

ortak::Sonuc<std::vector<std::uint8_t>> png_kodla(const sistem::RgbaGorsel& gorsel) {
  // Checked before encoding, so the encoder is never handed fewer bytes than the size claims: 4×4
  // needs exactly 64.
  if (gorsel.piksel.size() != std::size_t{gorsel.genislik} * gorsel.yukseklik * 4)
    return ortak::hata("PNG yazılamadı: piksel sayısı boyutla uyuşmuyor");
  Spng ctx{spng_ctx_new(SPNG_CTX_ENCODER)};
  if (!ctx) return ortak::hata("PNG yazılamadı: bellek yok");
  // Makes the encoder write into a buffer in memory, which is fetched once encoding ends.
  if (int e = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1)) return spng_hatasi("PNG yazılamadı", e);
  spng_ihdr ihdr{};
  ihdr.width = gorsel.genislik;
  ihdr.height = gorsel.yukseklik;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  ihdr.interlace_method = SPNG_INTERLACE_NONE;
  if (int e = spng_set_ihdr(ctx.get(), &ihdr)) return spng_hatasi("PNG yazılamadı", e);
  // spng only reads the pixels, but its signature takes a mutable pointer.
  auto* veri = const_cast<std::uint8_t*>(gorsel.piksel.data());
  // SPNG_ENCODE_FINALIZE ends the stream, so the buffer taken next is a complete file.
  if (int e = spng_encode_image(ctx.get(), veri, gorsel.piksel.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
    return spng_hatasi("PNG yazılamadı", e);
  std::size_t uzunluk = 0;
  int e = 0;
  // The buffer is released with std::free on every path. When it is null, `e` holds the code
  // reported.
  std::unique_ptr<void, decltype(&std::free)> tampon{spng_get_png_buffer(ctx.get(), &uzunluk, &e), &std::free};
  if (!tampon) return spng_hatasi("PNG yazılamadı", e);
  auto* b = static_cast<const std::uint8_t*>(tampon.get());
  return std::vector<std::uint8_t>(b, b + uzunluk);
}

ortak::Sonuc<sistem::RgbaGorsel> png_coz(std::span<const std::uint8_t> png, std::size_t sinir) {
  // Flags 0 make a decoding context.
  Spng ctx{spng_ctx_new(0)};
  if (!ctx) return ortak::hata("PNG okunamadı: bellek yok");
  if (int e = spng_set_png_buffer(ctx.get(), png.data(), png.size())) return spng_hatasi("PNG okunamadı", e);
  spng_ihdr ihdr{};
  // Only the header is read here, so the size limit is checked before any pixel data is decoded.
  if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return spng_hatasi("PNG okunamadı", e);

  // The limit is on the image as a decoder that keeps gray images gray would hold it.
  bool gri = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
  // The product is taken in 64 bits. Example: 16×16 gray counts 16·16·2 = 512 bytes and 16×16 RGB
  // counts 1024. Only a count above `sinir` is refused.
  std::uint64_t olcu = std::uint64_t{ihdr.width} * ihdr.height * (gri ? 2 : 4);
  if (olcu > sinir) return ortak::hata("PNG okunamadı: görsel çok büyük");

  std::size_t boyut = 0;
  // The buffer is sized by libspng for RGBA8 output, whatever the file's own format.
  if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &boyut)) return spng_hatasi("PNG okunamadı", e);
  sistem::RgbaGorsel g{ihdr.width, ihdr.height, std::vector<std::uint8_t>(boyut)};
  // SPNG_DECODE_TRNS turns a transparency chunk into alpha values.
  if (int e = spng_decode_image(ctx.get(), g.piksel.data(), boyut, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return spng_hatasi("PNG okunamadı", e);
  return g;
}

}  // namespace ekranwin
