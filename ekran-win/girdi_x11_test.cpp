#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

#include "ekran-win/girdi.hpp"
#include "ekran-win/girdi_x11.hpp"
#include "ekran-win/test/xvfb.hpp"

using namespace ekranwin;
namespace g = ekran::girdi;

namespace {

// A second client that looks at what the injected input did to the display.
class Gozlemci {
 public:
  explicit Gozlemci(const std::string& gorunum) : c_(xcb_connect(gorunum.c_str(), nullptr)) {
    kok_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Gozlemci() { xcb_disconnect(c_); }

  xcb_query_pointer_reply_t imlec() {
    auto* y = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, kok_), nullptr);
    xcb_query_pointer_reply_t r = *y;
    std::free(y);
    return r;
  }
  bool tus_basili(std::uint8_t x_kodu) {
    auto* y = xcb_query_keymap_reply(c_, xcb_query_keymap(c_), nullptr);
    const bool b = y->keys[x_kodu / 8] & (1 << (x_kodu % 8));
    std::free(y);
    return b;
  }
  // Button presses on the root window from now on.
  void dugmeleri_dinle() {
    const std::uint32_t maske = XCB_EVENT_MASK_BUTTON_PRESS;
    std::free(xcb_request_check(c_, xcb_change_window_attributes_checked(c_, kok_, XCB_CW_EVENT_MASK, &maske)));
  }
  std::vector<int> basilan_dugmeler() {
    imlec();  // a round trip: everything sent before it has been handled
    std::vector<int> v;
    while (auto* o = xcb_poll_for_event(c_)) {
      if ((o->response_type & 0x7F) == XCB_BUTTON_PRESS)
        v.push_back(reinterpret_cast<xcb_button_press_event_t*>(o)->detail);
      std::free(o);
    }
    return v;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t kok_ = 0;
};

class EnjektorX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto x = test::Xvfb::baslat(320, 240);
    ASSERT_TRUE(x) << x.error().mesaj;
    xvfb = std::move(*x);
    auto a = x11_girdi_aygiti(xvfb->gorunum());
    ASSERT_TRUE(a) << a.error().mesaj;
    girdi = std::make_unique<EkranGirdisi>(std::move(*a), EkranBilgisi{"", 0, 0, 320, 240, true}, true);
    gozlemci = std::make_unique<Gozlemci>(xvfb->gorunum());
  }
  std::unique_ptr<test::Xvfb> xvfb;
  std::unique_ptr<EkranGirdisi> girdi;
  std::unique_ptr<Gozlemci> gozlemci;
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
