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

// A display's server resets when its last client leaves and drops the connections it is still
// setting up then. This process is its only client: every connection it drops could reset the
// server under the next one, made at once (capture lists the screens, then duplicates one) or by
// another thread; also once the server has restarted under the process.
TEST(XBaglanti, SonIstemcisiGidinceSifirlananSunucuyaBaglanmaKaybolmaz) {
  struct Durum {
    const char* ad;
    int iplik, tur;
    bool yeniden_baslar;
  };
  const Durum durumlar[] = {{"one thread, dropped then made again at once", 1, 10, false},
                            {"threads connecting and dropping at the same time", 3, 4, false},
                            {"the server restarted under the process", 1, 10, true}};
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    auto x = test::Xvfb::baslat(64, 64, true);
    if (!x) GTEST_SKIP() << x.error().mesaj;
    if (d.yeniden_baslar) {
      ASSERT_TRUE(x_baglan((*x)->gorunum()));
      ASSERT_TRUE((*x)->yeniden_baslat());
    }
    std::atomic<int> basarisiz = 0;
    {
      std::vector<std::jthread> iplikler;
      for (int i = 0; i < d.iplik; ++i)
        iplikler.emplace_back([&] {
          for (int j = 0; j < d.tur; ++j) {
            if (!x_baglan((*x)->gorunum())) ++basarisiz;
            if (!x_baglan((*x)->gorunum())) ++basarisiz;
          }
        });
    }
    EXPECT_EQ(basarisiz.load(), 0) << "of " << 2 * d.iplik * d.tur;
  }
}
