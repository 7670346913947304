#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include "ekran-win/cogaltma_x11.hpp"
#include "ekran-win/test/resim.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ekran-win/yakalama.hpp"

using namespace ekranwin;
using ekranwin::test::bilinen_resim;

namespace {

// Counts pixels whose colour differs from `resim` (the alpha byte is not compared).
int farkli_piksel(const DokuGorunumu& a, const Doku& resim, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                  std::uint32_t y1) {
  int n = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      if (std::memcmp(a.piksel(x, y), resim.piksel(x, y), 3) != 0) ++n;
  return n;
}

class YakalamaX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto x = test::Xvfb::baslat(320, 240);
    ASSERT_TRUE(x) << x.error().mesaj;
    xvfb = std::move(*x);
    sistem = x11_yakalama_sistemi(xvfb->gorunum());
  }
  std::unique_ptr<test::Xvfb> xvfb;
  std::unique_ptr<YakalamaSistemi> sistem;
};

}  // namespace

TEST_F(YakalamaX11, BilinenResmiImlecleBirlikteYakalar) {
  auto liste = ekranlari_listele(*sistem);
  ASSERT_TRUE(liste) << liste.error().mesaj;
  ASSERT_EQ(liste->size(), 1u);
  EXPECT_EQ((*liste)[0], (EkranBilgisi{xvfb->gorunum() + ".0", 0, 0, 320, 240, true}));

  const Doku resim = bilinen_resim(320, 240);
  ASSERT_TRUE(xvfb->ciz(resim));
  xvfb->imleci_tasi(300, 220);
  auto y = yakalayici_ac(*sistem, std::nullopt);
  ASSERT_TRUE(y) << y.error().mesaj;
  auto k = kare_yakala(*y, 100);
  ASSERT_TRUE(k) << k.error().mesaj;
  ASSERT_TRUE(*k);
  const DokuGorunumu& kare = (*k)->goruntu;
  ASSERT_EQ(kare.genislik, 320u);
  ASSERT_EQ(kare.yukseklik, 240u);
  // The image is exact away from the pointer; the pointer is drawn where it points.
  EXPECT_EQ(farkli_piksel(kare, resim, 0, 0, 320, 180), 0);
  EXPECT_TRUE(y->imlec.gorunur);
  EXPECT_GT(y->imlec.genislik, 0u);
  EXPECT_GT(farkli_piksel(kare, resim, 280, 200, 320, 240), 0);

  // Still screen: nothing within the wait.
  auto bos = kare_yakala(*y, 30);
  ASSERT_TRUE(bos) << bos.error().mesaj;
  EXPECT_FALSE(*bos);

  // New content arrives as a new image; only the damaged rows are fetched and reported.
  Doku kutu = Doku::yeni(10, 10);
  ASSERT_TRUE(xvfb->ciz(kutu, 5, 5));
  Doku beklenen = resim;
  for (std::uint32_t r = 5; r < 15; ++r) std::memset(beklenen.piksel(5, r), 0, 40);
  k = kare_yakala(*y, 500);
  ASSERT_TRUE(k && *k);
  EXPECT_EQ(std::memcmp((*k)->goruntu.piksel(7, 7), kutu.piksel(0, 0), 3), 0);
  EXPECT_EQ((*k)->degisen.araliklar(), (std::vector<SatirAraligi>{{5, 15}}));
  EXPECT_EQ(farkli_piksel((*k)->goruntu, beklenen, 0, 0, 320, 180), 0);

  // A pointer move alone: the old place is clean again, and only the pointer's rows changed.
  xvfb->imleci_tasi(10, 100);
  k = kare_yakala(*y, 500);
  ASSERT_TRUE(k && *k);
  EXPECT_EQ(farkli_piksel((*k)->goruntu, beklenen, 260, 180, 320, 240), 0);
  EXPECT_GT(farkli_piksel((*k)->goruntu, beklenen, 0, 80, 60, 140), 0);
  EXPECT_LT((*k)->degisen.satir_sayisi(), 240u - 100u);
  for (const auto& a : (*k)->degisen.araliklar()) EXPECT_TRUE(a.alt <= 140 || a.ust >= 180) << a.ust << "-" << a.alt;
}

TEST_F(YakalamaX11, KaybolanEkranHataVerirYenisiAcilir) {
  auto y = yakalayici_ac(*sistem, std::nullopt);
  ASSERT_TRUE(y) << y.error().mesaj;
  ASSERT_TRUE(kare_yakala(*y, 100));
  xvfb->durdur();
  auto k = kare_yakala(*y, 100);
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().mesaj, "ekran karesi alınamadı: X bağlantısı koptu");

  // A fresh capture on a display that is back works again.
  auto x = test::Xvfb::baslat(160, 120);
  ASSERT_TRUE(x);
  auto yeni_sistem = x11_yakalama_sistemi((*x)->gorunum());
  auto y2 = yakalayici_ac(*yeni_sistem, std::nullopt);
  ASSERT_TRUE(y2) << y2.error().mesaj;
  auto k2 = kare_yakala(*y2, 100);
  ASSERT_TRUE(k2 && *k2);
  EXPECT_EQ((*k2)->goruntu.genislik, 160u);
}

TEST(YakalamaX11Acma, EkranYoksaHata) {
  auto s = x11_yakalama_sistemi(":65000");
  auto y = yakalayici_ac(*s, std::nullopt);
  ASSERT_FALSE(y);
  EXPECT_EQ(y.error().mesaj, "X ekranına bağlanılamadı (:65000)");
}
