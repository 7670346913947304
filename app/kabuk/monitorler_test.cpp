/*
 * Tests the monitor lookup against a virtual X server started for each fixture test at 1600 × 900,
 * and skips those tests when the server cannot start. The fixture sets root window properties that
 * a window manager or desktop would publish, over its own connection, and then syncs, so that
 * x_monitorleri, which opens a connection of its own, sees them. Tests without the fixture check
 * the fallback screen and the Xft.dpi parsing table.
 */
#include "app/kabuk/monitorler.hpp"

#include <gtest/gtest.h>

#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "ekran-win/test/xvfb.hpp"
#include "ekran-win/x11_baglanti.hpp"

using namespace app;
using masaustu::FizikselDikdortgen;
using masaustu::Monitor;

namespace {

class XMonitorleri : public ::testing::Test {
 protected:
  void SetUp() override {
    auto x = ekranwin::test::Xvfb::baslat(1600, 900);
    // Without a virtual server the fixture tests are skipped rather than failed.
    if (!x) GTEST_SKIP() << x.error().mesaj;
    xvfb = std::move(*x);
    auto b = ekranwin::x_baglan(xvfb->gorunum());
    ASSERT_TRUE(b) << b.error().mesaj;
    baglanti = std::move(*b);
    kok = xcb_setup_roots_iterator(xcb_get_setup(c())).data->root;
  }
  xcb_connection_t* c() { return baglanti.get(); }
  xcb_atom_t atom(std::string_view ad) {
    // only_if_exists is 0, so the atom is created when missing, since the test sets these
    // properties itself.
    auto* r = xcb_intern_atom_reply(c(), xcb_intern_atom(c(), 0, ad.size(), ad.data()), nullptr);
    if (!r) return XCB_ATOM_NONE;
    auto a = r->atom;
    std::free(r);
    return a;
  }
  // What a window manager publishes for its panels.
  void calisma_alanlari(std::vector<std::uint32_t> degerler, std::optional<std::uint32_t> masaustu = std::nullopt) {
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, kok, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32,
                        degerler.size(), degerler.data());
    if (masaustu)
      xcb_change_property(c(), XCB_PROP_MODE_REPLACE, kok, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                          &*masaustu);
    xcb_aux_sync();
  }
  // A round trip: once its reply arrives, the server has handled every earlier request on this
  // connection, so another client sees the change.
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr)); }

  std::unique_ptr<ekranwin::test::Xvfb> xvfb;
  ekranwin::XBaglantisi baglanti;
  xcb_window_t kok = 0;
};

}  // namespace

// Both with no display name and with one that cannot be reached, the source yields the same
// default screen.
TEST(Monitorler, EkranYokkenTekFullHd) {
  const FizikselDikdortgen alan{0, 0, 1920, 1080};
  EXPECT_EQ(varsayilan_monitorler(), (std::vector<Monitor>{{alan, alan, 1.0}}));
  EXPECT_EQ(monitor_kaynagi(std::nullopt)(), varsayilan_monitorler());
  // A display that cannot be reached.
  EXPECT_FALSE(x_monitorleri(":65000"));
  EXPECT_EQ(monitor_kaynagi(":65000")(), varsayilan_monitorler());
}

// The server's screen comes back as one monitor covering 1600 × 900, all of it work area, at scale
// 1.
TEST_F(XMonitorleri, EkraninKendisi) {
  const FizikselDikdortgen alan{0, 0, 1600, 900};
  EXPECT_EQ(x_monitorleri(xvfb->gorunum()), (std::vector<Monitor>{{alan, alan, 1.0}}));
}

// Covers exactly 96, a line among others, a space separator with no newline, too low, not a
// number, too high, and a prefixed name.
TEST(XftOlcegi, Tablo) {
  struct Durum {
    std::string_view kaynaklar;
    double olcek;
  } durumlar[] = {
      {"", 1.0},
      {"Xft.dpi:\t96\n", 1.0},
      {"Xcursor.size:\t24\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0},
      {"Xft.dpi: 144", 1.5},
      {"Xft.dpi:\t72\n", 1.0},
      {"Xft.dpi:\tçok\n", 1.0},
      {"Xft.dpi:\t100000\n", 1.0},
      {"Yok.Xft.dpi:\t192\n", 1.0},
  };
  for (auto& d : durumlar) EXPECT_EQ(xft_olcegi(d.kaynaklar), d.olcek) << d.kaynaklar;
}

// The desktop's scale, as the browser draws at it: the tray panel's margin and a logical icon go by it.
TEST_F(XMonitorleri, OlcekMasaustununDpisinden) {
  const std::string k = "Xft.dpi:\t144\n";
  xcb_change_property(c(), XCB_PROP_MODE_REPLACE, kok, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, k.size(), k.data());
  xcb_aux_sync();
  auto m = x_monitorleri(xvfb->gorunum());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->front().olcek, 1.5);
}

TEST_F(XMonitorleri, CalismaAlaniPanellerDisinda) {
  // Two desktops; the second is current and has a 40-pixel panel at the bottom.
  calisma_alanlari({0, 0, 1600, 900, 0, 0, 1600, 860}, 1);
  auto m = x_monitorleri(xvfb->gorunum());
  ASSERT_TRUE(m);
  ASSERT_EQ(m->size(), 1u);
  EXPECT_EQ(m->front().alan, (FizikselDikdortgen{0, 0, 1600, 900}));
  EXPECT_EQ(m->front().calisma_alani, (FizikselDikdortgen{0, 0, 1600, 860}));
  // A current desktop beyond the list falls back to the first.
  calisma_alanlari({0, 30, 1600, 870}, 5);
  EXPECT_EQ(x_monitorleri(xvfb->gorunum())->front().calisma_alani, (FizikselDikdortgen{0, 30, 1600, 870}));
}

TEST_F(XMonitorleri, BirincilMonitorOnceHerBiriCalismaAlanindaKesilir) {
  // A second, primary monitor on the right half (RandR 1.5 SetMonitor; libxcb 1.15 miscounts this
  // request's length, so it goes out as built here).
  free(xcb_randr_query_version_reply(c(), xcb_randr_query_version(c(), 1, 5), nullptr));
  // The SetMonitor request laid out by hand; xcb_send_request fills in the opcodes and length, and
  // it needs two free iovec slots before the one it is passed, hence parcalar[2].
  struct {
    std::uint8_t ana = 0, alt = 0;
    std::uint16_t uzunluk = 0;
    xcb_window_t pencere;
    xcb_randr_monitor_info_t monitor;
  } istek{};
  istek.pencere = kok;
  istek.monitor.name = atom("SAG");
  // Primary, so x_monitorleri must list it before the full-screen monitor.
  istek.monitor.primary = 1;
  istek.monitor.x = 800;
  istek.monitor.width = 800;
  istek.monitor.height = 900;
  istek.monitor.width_in_millimeters = 211;
  istek.monitor.height_in_millimeters = 238;
  iovec parcalar[3];
  parcalar[2] = {&istek, sizeof istek};
  xcb_protocol_request_t tanim{.count = 1, .ext = &xcb_randr_id, .opcode = XCB_RANDR_SET_MONITOR, .isvoid = 1};
  xcb_void_cookie_t cerez{xcb_send_request(c(), XCB_REQUEST_CHECKED, &parcalar[2], &tanim)};
  auto* hata = xcb_request_check(c(), cerez);
  // Sent checked, so a server error surfaces here and fails the test.
  ASSERT_EQ(hata, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c()), 0);

  // Expected: the right-hand primary first, cut to {800, 0, 800, 860}, then the full-screen
  // monitor cut to {0, 0, 1600, 860}.
  calisma_alanlari({0, 0, 1600, 860});
  auto ms = x_monitorleri(xvfb->gorunum());
  ASSERT_TRUE(ms);
  EXPECT_EQ(*ms, (std::vector<Monitor>{{{800, 0, 800, 900}, {800, 0, 800, 860}, 1.0},
                                       {{0, 0, 1600, 900}, {0, 0, 1600, 860}, 1.0}}));
}
