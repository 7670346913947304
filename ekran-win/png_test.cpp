/*
 * Tests PNG encoding and decoding. An RGBA image must survive a round trip, and each PNG color
 * type built by hand must decode to the expected 8-bit RGBA bytes. Short, cut or corrupted data
 * must be refused. The decode limit must count two bytes per pixel for gray images and four for
 * the rest. A header-only file rewritten to claim another size checks the default limit without
 * any image data.
 */
#include "ekran-win/png.hpp"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstring>
#include <memory>

#include "ekran-win/test/png_ornegi.hpp"

using ekranwin::png_coz;
using ekranwin::png_kodla;
using ekranwin::test::png_yaz;
using ekranwin::test::u16;
using sistem::RgbaGorsel;

namespace {

// Bitwise CRC-32 as PNG chunks carry it, so a header rewritten below still passes its chunk check.
// `0u - (c & 1)` is all ones when the low bit is set and zero otherwise, so the constant is XORed
// in without a branch.
std::uint32_t crc32(std::span<const std::uint8_t> veri) {
  std::uint32_t c = 0xffffffff;
  for (auto b : veri) {
    c ^= b;
    for (int i = 0; i < 8; ++i) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The signature and a header chunk claiming another size, nothing else.
std::vector<std::uint8_t> boyutu_degistir(const std::vector<std::uint8_t>& png, std::uint32_t g, std::uint32_t y) {
  // 33 bytes: 8 of signature, then the header chunk's 4-byte length, 4-byte type, 13 bytes of data
  // and 4-byte CRC.
  std::vector<std::uint8_t> v(png.begin(), png.begin() + 33);
  for (int i = 0; i < 4; ++i) {
    // Width at offset 16 and height at 20, most significant byte first.
    v[16 + i] = static_cast<std::uint8_t>(g >> (24 - 8 * i));
    v[20 + i] = static_cast<std::uint8_t>(y >> (24 - 8 * i));
  }
  // The CRC covers the chunk type and data, the 17 bytes from offset 12, and is stored at offset
  // 29.
  auto c = crc32(std::span(v).subspan(12, 17));
  for (int i = 0; i < 4; ++i) v[29 + i] = static_cast<std::uint8_t>(c >> (24 - 8 * i));
  return v;
}

}  // namespace

TEST(Png, RgbaGidipGelir) {
  RgbaGorsel g{3, 2, {}};
  // 3×2 pixels × 4 channels = 24 bytes. The largest value, 23·11 = 253, fits a byte.
  for (int i = 0; i < 24; ++i) g.piksel.push_back(static_cast<std::uint8_t>(i * 11));
  auto png = png_kodla(g);
  ASSERT_TRUE(png) << png.error().mesaj;
  EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->begin() + 8),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
  auto geri = png_coz(*png);
  ASSERT_TRUE(geri) << geri.error().mesaj;
  EXPECT_EQ(*geri, g);
}

TEST(Png, HerRenkTuruSekizBitRgbaOlarakCozulur) {
  // Gray value 7 is marked transparent, so the first pixel decodes with alpha 0 and the second
  // with 255.
  spng_trns gri_saydam{};
  gri_saydam.gray = 7;
  spng_plte palet{};
  palet.n_entries = 2;
  palet.entries[0] = {10, 20, 30, 0};
  palet.entries[1] = {200, 150, 100, 0};
  spng_trns palet_saydam{};
  // Only palette entry 0 gets an alpha (64). Entry 1 has none and decodes opaque.
  palet_saydam.n_type3_entries = 1;
  palet_saydam.type3_alpha[0] = 64;

  struct Durum {
    const char* ad;
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> rgba;  // 2×1 pixels
  };
  // Gray is copied into R, G and B. 1-bit samples 0 and 1 become 0 and 255, and 16-bit samples
  // keep their high byte (0x1234 → 0x12).
  std::vector<Durum> durumlar{
      {"gri ve alfa", png_yaz(2, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {50, 128, 200, 0}),
       {50, 50, 50, 128, 200, 200, 200, 0}},
      {"saydamlık parçalı gri", png_yaz(2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, {7, 9}, &gri_saydam),
       {7, 7, 7, 0, 9, 9, 9, 255}},
      {"1 bit gri", png_yaz(2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 1, {0b0100'0000}), {0, 0, 0, 255, 255, 255, 255, 255}},
      {"16 bit RGB", png_yaz(2, 1, SPNG_COLOR_TYPE_TRUECOLOR, 16, u16({0x1234, 0xabcd, 0xff00, 0, 0x00ff, 0x8080})),
       {0x12, 0xab, 0xff, 255, 0x00, 0x00, 0x80, 255}},
      {"16 bit gri ve alfa", png_yaz(2, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 16, u16({0x4000, 0xffff, 0x9000, 0x0100})),
       {0x40, 0x40, 0x40, 0xff, 0x90, 0x90, 0x90, 0x01}},
      {"palet", png_yaz(2, 1, SPNG_COLOR_TYPE_INDEXED, 8, {0, 1}, &palet_saydam, &palet),
       {10, 20, 30, 64, 200, 150, 100, 255}},
  };
  for (auto& d : durumlar) {
    auto g = png_coz(d.png);
    ASSERT_TRUE(g) << d.ad << ": " << g.error().mesaj;
    EXPECT_EQ(g->genislik, 2u) << d.ad;
    EXPECT_EQ(g->yukseklik, 1u) << d.ad;
    EXPECT_EQ(g->piksel, d.rgba) << d.ad;
  }
}

TEST(Png, BozukVeyaEksikVeriReddedilir) {
  auto png = png_kodla({4, 4, std::vector<std::uint8_t>(64, 9)}).value();
  // Three bytes cannot hold a signature. Dropping the last 20 bytes cuts the file's tail, and
  // flipping a middle byte breaks a checksum.
  EXPECT_FALSE(png_coz(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(png_coz(std::span(png).first(png.size() - 20)));
  auto bozuk = png;
  bozuk[png.size() / 2] ^= 0xff;
  EXPECT_FALSE(png_coz(bozuk));
  // A 4×4 image needs 64 bytes, so 63 is refused before any encoding.
  EXPECT_FALSE(png_kodla({4, 4, std::vector<std::uint8_t>(63)}));
}

TEST(Png, CozumSiniriGriIkiDigerleriDortBaytSayar) {
  auto rgba = png_kodla({16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 1)}).value();
  auto gri = png_yaz(16, 16, SPNG_COLOR_TYPE_GRAYSCALE, 8, std::vector<std::uint8_t>(256, 1));
  struct Durum { const std::vector<std::uint8_t>* png; std::size_t sinir; bool kabul; };
  // Limits equal to the count are accepted and one byte less is refused: 1024 for 16×16 RGBA, 512
  // for 16×16 gray.
  for (auto d : std::vector<Durum>{{&rgba, 1024, true}, {&rgba, 1023, false}, {&gri, 512, true}, {&gri, 511, false}}) {
    auto g = png_coz(*d.png, d.sinir);
    EXPECT_EQ(g.has_value(), d.kabul) << d.sinir;
    if (!g) {
      EXPECT_EQ(g.error().mesaj, "PNG okunamadı: görsel çok büyük");
    }
  }
  // The default limit is 64 MiB: a header promising one row more than that is refused before decoding.
  for (auto [yukseklik, kabul] : {std::pair{4096u, true}, std::pair{4097u, false}}) {
    // 4096×4096×4 bytes is exactly 64 MiB and passes the limit, failing only later for lack of
    // data. 4097 rows is one row (16384 bytes) over and is refused with the size message.
    auto g = png_coz(boyutu_degistir(rgba, 4096, yukseklik));
    ASSERT_FALSE(g);  // the header is all there is
    EXPECT_EQ(g.error().mesaj == "PNG okunamadı: görsel çok büyük", !kabul) << g.error().mesaj;
  }
}
