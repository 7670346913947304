/*
 * Tests the BGRA-to-NV12 converter against fixed expectations and against itself. One test
 * converts solid colors and checks their studio-range Y, U and V values, then checks the rotation
 * through four slots, the size-mismatch error and the size of a scaled output. The other test
 * feeds the same randomly edited image to two converters of equal size, one told which rows
 * changed and one converting every row. After each frame it requires their visible bytes to match
 * exactly.
 */
#include <gtest/gtest.h>

#include <random>

#include "ekran-win/nv12.hpp"
#include "ekran-win/test/resim.hpp"

using namespace ekranwin;

namespace {

// The picture's bytes, row by row, without what pads the rows.
std::vector<std::uint8_t> gorunen(const Nv12Doku& d) {
  std::vector<std::uint8_t> v;
  for (std::uint32_t y = 0; y < d.yukseklik; ++y)
    v.insert(v.end(), d.y.begin() + y * d.y_adim, d.y.begin() + y * d.y_adim + d.genislik);
  // Each chroma row holds one interleaved U,V pair per two pixels, rounded up for odd widths:
  // width 61 gives 31 pairs, so 62 bytes.
  const std::size_t uv_satir = std::size_t{(d.genislik + 1) / 2} * 2;
  // Chroma has half as many rows, rounded up: height 47 gives 24 rows.
  for (std::uint32_t y = 0; y < (d.yukseklik + 1) / 2; ++y)
    v.insert(v.end(), d.uv.begin() + y * d.uv_adim, d.uv.begin() + y * d.uv_adim + uv_satir);
  return v;
}

}  // namespace

TEST(KodlamaNv12, Bt709SinirliAralikVeDonusumluYuvalar) {
  auto d = nv12_donusturucu_kur(16, 8, 16, 8);
  ASSERT_TRUE(d) << d.error().mesaj;
  struct Satir {
    std::uint8_t b, g, r;
    int y, u, v;
  };
  // Each entry is a BGR input color and its expected studio-range Y, U and V, checked to within
  // one.
  const std::vector<Satir> tablo{
      {255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}, {0, 0, 255, 63, 102, 240}, {255, 0, 0, 32, 240, 118}};
  std::vector<const Nv12Doku*> yuvalar;
  for (auto& t : tablo) {
    Doku k = Doku::yeni(16, 8);
    for (std::size_t i = 0; i < k.veri.size(); i += 4) k.veri[i] = t.b, k.veri[i + 1] = t.g, k.veri[i + 2] = t.r;
    auto n = nv12_donustur(*d, k.gorunum());
    ASSERT_TRUE(n) << n.error().mesaj;
    // On a solid image every sample is alike: y[3] is a luma sample of the first row, and uv[2]
    // and uv[3] are the second U,V pair.
    EXPECT_NEAR((*n)->y[3], t.y, 1) << int(t.r);
    EXPECT_NEAR((*n)->uv[2], t.u, 1) << int(t.r);
    EXPECT_NEAR((*n)->uv[3], t.v, 1) << int(t.r);
    yuvalar.push_back(n->get());
  }
  // The fifth call finds the counter at 4, and 4 mod 4 is 0, so it writes and returns the same
  // image object as the first call.
  auto besinci = nv12_donustur(*d, Doku::yeni(16, 8).gorunum());
  ASSERT_TRUE(besinci);
  EXPECT_EQ(besinci->get(), yuvalar[0]);
  EXPECT_NE(yuvalar[1], yuvalar[0]);
  auto yanlis = nv12_donustur(*d, Doku::yeni(8, 8).gorunum());
  ASSERT_FALSE(yanlis);
  EXPECT_EQ(yanlis.error().mesaj, "doku boyutu uyuşmuyor (8×8 → 16×8)");

  // A 64×64 input scaled to 32×16. The expected luma 16 is studio-range black.
  auto olcekli = nv12_donusturucu_kur(64, 64, 32, 16);
  ASSERT_TRUE(olcekli);
  auto o = nv12_donustur(*olcekli, Doku::yeni(64, 64).gorunum());
  ASSERT_TRUE(o);
  EXPECT_EQ((*o)->genislik, 32u);
  EXPECT_EQ((*o)->yukseklik, 16u);
  EXPECT_EQ((*o)->y[0], 16);
}

// Converting only the rows that changed, slot by slot, gives exactly what a whole conversion of the
// same image gives: with and without scaling, odd sizes, frames where nothing changed.
TEST(KodlamaNv12, DegisenSatirlarTamDonusumleAyni) {
  struct Boyut {
    std::uint32_t gg, gy, cg, cy;
  };
  for (auto b : {Boyut{64, 48, 64, 48}, Boyut{50, 31, 50, 31}, Boyut{96, 64, 40, 26}, Boyut{61, 47, 30, 23},
                 Boyut{40, 30, 72, 50}}) {
    // Both converters have the same sizes: `kismi` is given the changed rows, `tam` converts every
    // row on each call.
    auto kismi = nv12_donusturucu_kur(b.gg, b.gy, b.cg, b.cy);
    auto tam = nv12_donusturucu_kur(b.gg, b.gy, b.cg, b.cy);
    ASSERT_TRUE(kismi && tam);
    Doku resim = test::gurultu(b.gg, b.gy, 1);
    // The seed comes from the sizes, so each size case replays the same edits and a failure
    // repeats.
    std::mt19937 r(b.gg * 1000 + b.cy);
    for (int kare = 0; kare < 40; ++kare) {
      SatirKumesi degisen;
      const int adet = static_cast<int>(r() % 4);  // sometimes nothing changes
      for (int i = 0; i < adet; ++i) {
        const std::uint32_t x0 = r() % b.gg, x1 = x0 + 1 + r() % (b.gg - x0);
        // Edits are 1 to 6 rows tall and clipped at the bottom: with height 31 and y0 = 29 at most
        // 2 rows fit.
        const std::uint32_t y0 = r() % b.gy, y1 = y0 + 1 + r() % std::min<std::uint32_t>(b.gy - y0, 6);
        for (std::uint32_t y = y0; y < y1; ++y)
          for (std::uint32_t x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k) resim.piksel(x, y)[k] = static_cast<std::uint8_t>(r());
        degisen.ekle(y0, y1);
      }
      // With an empty set nothing changed this frame, yet the slot written now may still hold
      // stale rows from frames written to other slots.
      auto p = nv12_donustur(*kismi, resim.gorunum(), degisen);
      auto f = nv12_donustur(*tam, resim.gorunum());
      ASSERT_TRUE(p && f) << b.gg << "×" << b.gy << " → " << b.cg << "×" << b.cy << " " << (p ? "" : p.error().mesaj) << (f ? "" : f.error().mesaj);
      // Only the visible bytes are compared, since row padding is not part of the picture.
      ASSERT_EQ(gorunen(**p), gorunen(**f)) << b.gg << "×" << b.gy << " → " << b.cg << "×" << b.cy << ", kare " << kare;
    }
  }
}
