#include "ekran-win/x11_baglanti.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ekran-win/test/xvfb.hpp"
#include "ortak/test/ortam_degiskeni.hpp"

using namespace ekranwin;

// Capture, input and the tray's monitor list connect from threads of their own. Without XAUTHORITY
// each connect looks the authority file up in libXau's one static buffer.
TEST(XBaglanti, EsZamanliBaglanmalarBirbirineKarismaz) {
  auto x = test::Xvfb::baslat(320, 240);
  if (!x) GTEST_SKIP() << x.error().mesaj;
  ortak::test::OrtamDegiskeni yetki("XAUTHORITY");
  yetki.kaldir();
  std::atomic<int> basarisiz = 0;
  {
    std::vector<std::jthread> iplikler;
    for (int i = 0; i < 8; ++i)
      iplikler.emplace_back([&] {
        for (int j = 0; j < 40; ++j) {
          int ekran_no = -1;
          auto c = x_baglan((*x)->gorunum() + ".0", &ekran_no);
          if (!c || ekran_no != 0) ++basarisiz;
        }
      });
  }
  EXPECT_EQ(basarisiz.load(), 0);
  EXPECT_FALSE(x_baglan(":65000")) << "no such display";
}
