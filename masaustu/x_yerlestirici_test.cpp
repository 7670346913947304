#include "masaustu/x_yerlestirici.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "masaustu/test/x_masasi.hpp"

namespace masaustu {
namespace {

// The names are what Chromium gave app windows on these addresses.
TEST(UygulamaAdi, ChromiumunVerdigiAd) {
  struct Durum {
    std::string adres, ad;
  };
  const Durum durumlar[] = {
      {"file:///tmp/yer/k/ac-1-1.html", "tmp_yer_k_ac-1-1.html"},
      {"file:///tmp/yer/k/a%20%C4%9F%C3%BC/ac-2-7.html", "tmp_yer_k_a%20%C4%9F%C3%BC_ac-2-7.html"},
      {"http://127.0.0.1:5/x?w=3#sir", "127.0.0.1__x"},
      {"file:///", ""},
  };
  for (auto& d : durumlar) EXPECT_EQ(uygulama_adi(d.adres), d.ad) << d.adres;
}

TEST(XYerlesimi, MantiksalBoyutOlcekleCarpilir) {
  PencereDurumu d;
  d.boyut = {380, 560};
  d.olcek = 1.5;
  d.konum = FizikselKonum{-10, 20};
  d.ayar.cercevesiz = d.ayar.hep_ustte = true;
  d.ayar.gorev_cubugunda = false;
  EXPECT_EQ(x_yerlesimi(d), (XYerlesim{{570, 840}, FizikselKonum{-10, 20}, true, true, false}));
}

using test::sonunda;

// One desktop with a window manager for the suite: starting one takes a while.
class XYerlestiriciTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { masa_ = new test::XMasasi(true); }
  static void TearDownTestSuite() {
    delete masa_;
    masa_ = nullptr;
  }
  void SetUp() override {
    yerlestirici_ = XYerlestirici::baslat(x_baglayici(masa_->gorunum()));
    ASSERT_TRUE(yerlestirici_);
  }

  // Waits until the window shows as asked; what it shows then.
  test::Gorunen bekle(test::XIstemcisi& i, xcb_window_t w, const test::Gorunen& istenen) {
    sonunda([&] { return i.gorunen(w) == istenen; });
    return i.gorunen(w);
  }
  // Waits until the window manager has framed the window where it chose; what it shows then.
  test::Gorunen cercevelenince(test::XIstemcisi& i, xcb_window_t w) {
    sonunda([&] { return i.gorunen(w).cerceve; });
    return i.gorunen(w);
  }

  static test::XMasasi* masa_;
  std::unique_ptr<XYerlestirici> yerlestirici_;
};
test::XMasasi* XYerlestiriciTest::masa_ = nullptr;

// The four windows as the shell makes them, each opened after a first one: each gets its own
// size, the panel its place, no frame, the top and no taskbar entry.
TEST_F(XYerlestiriciTest, PencereKendiAyariylaAcilir) {
  struct Durum {
    const char* etiket;
    XYerlesim y;
    test::Gorunen beklenen;
  };
  const Durum durumlar[] = {
      {"ayarlar", {{920, 640}, FizikselKonum{40, 30}}, {40, 30, 920, 640, true}},
      {"cihaz-ekle", {{560, 640}, FizikselKonum{300, 200}}, {300, 200, 560, 640, true}},
      {"yenilikler", {{520, 620}, FizikselKonum{100, 50}}, {100, 50, 520, 620, true}},
      {"menu", {{380, 560}, FizikselKonum{1534, 402}, true, true, false}, {1534, 402, 380, 560, false, true, true}},
  };
  test::XIstemcisi i(masa_->gorunum());
  std::uint64_t kimlik = 0;
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.etiket);
    ++kimlik;
    const std::string ad = "tmp_k_ac-" + std::to_string(kimlik) + "-1.html";
    yerlestirici_->bekle(kimlik, ad, d.y);
    auto w = i.yap(ad);
    i.goster(w);
    EXPECT_EQ(bekle(i, w, d.beklenen), d.beklenen);
    EXPECT_EQ(yerlestirici_->yerlestirilen(kimlik), w);
  }
}

// Only a window made after its launch was asked for, with that launch's name, is that launch's:
// an earlier window of the name (a window of an earlier run) and a window of another name stay.
TEST_F(XYerlestiriciTest, BaskaPencereyeDokunulmaz) {
  test::XIstemcisi i(masa_->gorunum());
  const XYerlesim panel{{380, 560}, FizikselKonum{1534, 402}, true, true, false};
  auto eski = i.yap("tmp_k_ac-7-1.html");
  i.goster(eski);
  auto eski_gorunen = cercevelenince(i, eski);
  yerlestirici_->bekle(7, "tmp_k_ac-7-1.html", panel);
  auto baska = i.yap("tmp_k_ac-7-2.html");
  i.goster(baska);
  auto baska_gorunen = cercevelenince(i, baska);
  auto yeni = i.yap("tmp_k_ac-7-1.html");
  i.goster(yeni);
  const test::Gorunen beklenen{1534, 402, 380, 560, false, true, true};
  EXPECT_EQ(bekle(i, yeni, beklenen), beklenen);
  EXPECT_EQ(i.gorunen(eski), eski_gorunen);
  EXPECT_EQ(i.gorunen(baska), baska_gorunen);
}

// A later change of a shown window's size or place reaches its browser window; a change that
// comes before the window is there is what it opens with.
TEST_F(XYerlestiriciTest, SonrakiDegisiklikUygulanir) {
  test::XIstemcisi i(masa_->gorunum());
  XYerlesim y{{380, 560}, FizikselKonum{1534, 402}, true, true, false};
  yerlestirici_->bekle(9, "tmp_k_ac-9-1.html", y);
  y.boyut.yukseklik = 500;
  yerlestirici_->degistir(9, y);
  auto w = i.yap("tmp_k_ac-9-1.html");
  i.goster(w);
  test::Gorunen beklenen{1534, 402, 380, 500, false, true, true};
  EXPECT_EQ(bekle(i, w, beklenen), beklenen);
  y.boyut.yukseklik = 612;
  y.konum = FizikselKonum{1000, 300};
  yerlestirici_->degistir(9, y);
  beklenen = {1000, 300, 380, 612, false, true, true};
  EXPECT_EQ(bekle(i, w, beklenen), beklenen);
}

// A window another one has taken the focus from gets it back when asked, the window manager
// asked as a pager asks; one asked before it is there gets it once it is placed.
TEST_F(XYerlestiriciTest, OdaklananPencereOneGelir) {
  test::XIstemcisi i(masa_->gorunum());
  const XYerlesim panel{{380, 560}, FizikselKonum{1534, 402}, true, true, false};
  yerlestirici_->bekle(11, "tmp_k_ac-11-1.html", panel);
  auto w = i.yap("tmp_k_ac-11-1.html");
  i.goster(w);
  ASSERT_TRUE(sonunda([&] { return yerlestirici_->yerlestirilen(11) == w; }));
  auto baska = i.yap("tmp_k_ac-12-1.html");
  i.goster(baska);
  ASSERT_TRUE(sonunda([&] { return i.odakta() == baska; })) << i.odakta();
  yerlestirici_->odakla(11);
  EXPECT_TRUE(sonunda([&] { return i.odakta() == w; })) << i.odakta();

  yerlestirici_->bekle(13, "tmp_k_ac-13-1.html", {{560, 640}, FizikselKonum{300, 200}});
  yerlestirici_->odakla(13);
  auto sonraki = i.yap("tmp_k_ac-13-1.html");
  i.goster(sonraki);
  EXPECT_TRUE(sonunda([&] { return i.odakta() == sonraki; })) << i.odakta();
}

// Without a window manager the window itself is configured.
TEST(XYerlestirici, PencereYoneticisizYerlesir) {
  test::XMasasi masa(false);
  auto y = XYerlestirici::baslat(x_baglayici(masa.gorunum()));
  ASSERT_TRUE(y);
  test::XIstemcisi i(masa.gorunum());
  y->bekle(4, "tmp_k_ac-4-1.html", {{560, 640}, FizikselKonum{300, 200}});
  auto w = i.yap("tmp_k_ac-4-1.html");
  i.goster(w);
  const test::Gorunen beklenen{300, 200, 560, 640};
  EXPECT_TRUE(sonunda([&] { return i.gorunen(w) == beklenen; })) << i.gorunen(w);
  y->odakla(4);
  EXPECT_TRUE(sonunda([&] { return i.odakta() == w; })) << i.odakta();
}

TEST(XYerlestirici, EkranYoksaYok) {
  EXPECT_FALSE(XYerlestirici::baslat(x_baglayici(":65000")));
  EXPECT_FALSE(XYerlestirici::baslat(XBaglayici{}));
}

}  // namespace
}  // namespace masaustu
