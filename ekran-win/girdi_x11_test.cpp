#include <gtest/gtest.h>

#include "ekran-win/girdi.hpp"
#include "ekran-win/girdi_x11.hpp"
#include "ekran-win/test/x_gozlemci.hpp"
#include "ekran-win/test/xvfb.hpp"

using namespace ekranwin;
namespace g = ekran::girdi;

namespace {

class EnjektorX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto x = test::Xvfb::baslat(320, 240);
    ASSERT_TRUE(x) << x.error().mesaj;
    xvfb = std::move(*x);
    auto a = x11_girdi_aygiti(xvfb->gorunum());
    ASSERT_TRUE(a) << a.error().mesaj;
    girdi = std::make_unique<EkranGirdisi>(std::move(*a), EkranBilgisi{"", 0, 0, 320, 240, true}, true);
    gozlemci = std::make_unique<test::XGozlemci>(xvfb->gorunum());
  }
  std::unique_ptr<test::Xvfb> xvfb;
  std::unique_ptr<EkranGirdisi> girdi;
  std::unique_ptr<test::XGozlemci> gozlemci;
};

}  // namespace

TEST_F(EnjektorX11, FareHareketiVeDugmeEkranaUlasir) {
  girdi->uygula(g::FareMutlak{13107, 65535});  // a fifth across, the last row
  EXPECT_TRUE(test::sonunda([&] { return gozlemci->imlec().root_y == 239; }));
  auto i = gozlemci->imlec();
  EXPECT_NEAR(i.root_x, 64, 1);
  girdi->uygula(g::FareGoreli{-14, -39});
  EXPECT_TRUE(test::sonunda([&] { return gozlemci->imlec().root_y == 200; }));
  EXPECT_NEAR(gozlemci->imlec().root_x, i.root_x - 14, 0);
  girdi->uygula(g::FareTusu{0, true});
  EXPECT_TRUE(test::sonunda([&] { return gozlemci->imlec().mask & XCB_KEY_BUT_MASK_BUTTON_1; }));
  girdi->uygula(g::FareTusu{0, false});
  EXPECT_TRUE(test::sonunda([&] { return !(gozlemci->imlec().mask & XCB_KEY_BUT_MASK_BUTTON_1); }));
}

TEST_F(EnjektorX11, TusBasmaEkranaUlasir) {
  girdi->uygula(g::Tus{0x1E, false, true});  // A: Linux 30, X 38
  girdi->uygula(g::Tus{0x48, true, true});   // Up: Linux 103, X 111
  EXPECT_TRUE(test::sonunda([&] { return gozlemci->tus_basili(111); }));
  EXPECT_TRUE(gozlemci->tus_basili(38));
  girdi->uygula(g::Tus{0x1E, false, false});
  girdi->uygula(g::Tus{0x48, true, false});
  EXPECT_TRUE(test::sonunda([&] { return !gozlemci->tus_basili(111); }));
  EXPECT_FALSE(gozlemci->tus_basili(38));
}

TEST_F(EnjektorX11, TekerlekCentikleriDugmeTiklamasiOlur) {
  gozlemci->dugmeleri_dinle();
  girdi->uygula(g::Tekerlek{0, 240});   // two notches up
  girdi->uygula(g::Tekerlek{-120, 0});  // one notch left
  girdi->uygula(g::Tekerlek{0, -60});   // half a notch: waits
  girdi->uygula(g::FareTusu{1, true});   // marks the end
  std::vector<int> v;
  EXPECT_TRUE(test::sonunda([&] {
    for (int d : gozlemci->basilan_dugmeler()) v.push_back(d);
    return !v.empty() && v.back() == 3;
  }));
  EXPECT_EQ(v, (std::vector<int>{4, 4, 6, 3}));
  girdi->uygula(g::FareTusu{1, false});
  girdi->uygula(g::Tekerlek{0, -60});
  v.clear();
  EXPECT_TRUE(test::sonunda([&] {
    for (int d : gozlemci->basilan_dugmeler()) v.push_back(d);
    return !v.empty();
  }));
  EXPECT_EQ(v, (std::vector<int>{5}));
}

TEST_F(EnjektorX11, BirakilanEnjektorBasiliBirakmaz) {
  girdi->uygula(g::Tus{0x1D, false, true});  // left Ctrl: X 37
  girdi->uygula(g::Tus{0x2A, false, true});  // left Shift: X 50
  girdi->uygula(g::FareTusu{0, true});
  girdi->uygula(g::FareTusu{1, true});
  EXPECT_TRUE(test::sonunda([&] { return gozlemci->tus_basili(50); }));
  EXPECT_TRUE(test::sonunda([&] { return gozlemci->imlec().mask & XCB_KEY_BUT_MASK_BUTTON_3; }));
  EXPECT_TRUE(gozlemci->tus_basili(37));
  EXPECT_TRUE(gozlemci->imlec().mask & XCB_KEY_BUT_MASK_BUTTON_1);

  girdi.reset();  // the session ended with all four held
  EXPECT_TRUE(test::sonunda([&] { return !gozlemci->tus_basili(37) && !gozlemci->tus_basili(50); }));
  EXPECT_TRUE(test::sonunda([&] {
    return !(gozlemci->imlec().mask & (XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_3));
  }));
}

TEST_F(EnjektorX11, EkranBoyutuDegisinceMutlakKonumYeniBoyutaGore) {
  auto a = x11_girdi_aygiti(xvfb->gorunum());
  ASSERT_TRUE(a) << a.error().mesaj;
  // Aimed at the screen by the name capture gives it.
  EkranGirdisi ekrana(std::move(*a), EkranBilgisi{xvfb->gorunum() + ".0", 0, 0, 320, 240, true}, true);
  ekrana.uygula(g::FareMutlak{65535, 65535});
  EXPECT_TRUE(test::sonunda([&] { return gozlemci->imlec().root_x == 319 && gozlemci->imlec().root_y == 239; }));

  gozlemci->kok_boyutu_duyur(160, 120);
  ekrana.uygula(g::FareMutlak{65535, 65535});  // the last pixel of the resized screen
  EXPECT_TRUE(test::sonunda([&] { return gozlemci->imlec().root_x == 159 && gozlemci->imlec().root_y == 119; }))
      << gozlemci->imlec().root_x << "," << gozlemci->imlec().root_y;
  ekrana.uygula(g::FareMutlak{32768, 0});
  EXPECT_TRUE(test::sonunda([&] { return gozlemci->imlec().root_x == 80 && gozlemci->imlec().root_y == 0; }))
      << gozlemci->imlec().root_x;
}
