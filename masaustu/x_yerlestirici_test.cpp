#include "masaustu/x_yerlestirici.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <tuple>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "masaustu/test/esleme_kaydi.hpp"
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
  d.gorunur = true;
  d.ayar.cercevesiz = d.ayar.hep_ustte = true;
  d.ayar.gorev_cubugunda = false;
  EXPECT_EQ(x_yerlesimi(d), (XYerlesim{{570, 840}, FizikselKonum{-10, 20}, true, true, false}));
  d.gorunur = false;
  d.ayar.en_az = MantiksalBoyut{760, 480};
  d.ayar.boyutlanir = d.ayar.buyutulur = false;
  EXPECT_EQ(x_yerlesimi(d), (XYerlesim{{570, 840}, FizikselKonum{-10, 20}, true, true, false, false,
                                       FizikselBoyut{1140, 720}, false, true, false}));
}

// What the browser writes is kept; only what the window asks for goes in.
TEST(XIpuclari, TarayicininkilerleBirlesir) {
  const std::vector<std::uint32_t> tarayici_motif = {2, 0, 1, 0, 0};  // decorated, every function
  struct Durum {
    const char* ad;
    XYerlesim y;
    std::array<std::uint32_t, 5> motif;
  };
  XYerlesim ayarlar{{920, 640}};
  ayarlar.en_az = FizikselBoyut{760, 480};
  XYerlesim cihaz_ekle{{560, 640}};
  cihaz_ekle.boyutlanir = cihaz_ekle.kucultulur = cihaz_ekle.buyutulur = false;
  XYerlesim panel{{380, 424}, FizikselKonum{1534, 402}, true, true, false};
  panel.boyutlanir = false;
  const Durum durumlar[] = {
      {"resizable, decorated", ayarlar, {2, 0, 1, 0, 0}},
      {"fixed, no maximise or minimise", cihaz_ekle, {3, 4 | 32, 1, 0, 0}},
      {"frameless panel, fixed", panel, {3, 4 | 8 | 16 | 32, 0, 0, 0}},
  };
  for (auto& d : durumlar) EXPECT_EQ(motif_ipuclari(tarayici_motif, d.y), d.motif) << d.ad;
  EXPECT_EQ(motif_ipuclari({}, panel), (std::array<std::uint32_t, 5>{3, 4 | 8 | 16 | 32, 0, 0, 0}));

  // The browser's hints: a program-given place and its own small minimum.
  std::vector<std::uint32_t> n(18, 0);
  n[0] = 4 | 16;
  n[1] = n[2] = 10;
  n[5] = 60;
  n[6] = 56;
  auto a = boyut_ipuclari(n, ayarlar);
  EXPECT_EQ(a[0], 4u | 16u);
  EXPECT_EQ(a[1], 10u);
  EXPECT_EQ(std::pair(a[5], a[6]), std::pair(760u, 480u));
  auto c = boyut_ipuclari(n, cihaz_ekle);
  EXPECT_EQ(c[0], 4u | 16u | 32u);
  EXPECT_EQ(std::tuple(c[5], c[6], c[7], c[8]), std::tuple(560u, 640u, 560u, 640u));
  EXPECT_EQ(boyut_ipuclari(n, XYerlesim{{800, 600}}), (std::array<std::uint32_t, 18>{4 | 16, 10, 10, 0, 0, 60, 56}));
}

TEST(YeniPencereKonumu, ImlecinMonitorundeOrtalanirOncekindenKayar) {
  const std::vector<Monitor> iki = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0},
                                    {{1920, 0, 1280, 1024}, {1920, 30, 1280, 994}, 1.0}};
  const FizikselDikdortgen ekran{0, 0, 3200, 1080};
  struct Durum {
    const char* ad;
    FizikselBoyut boyut;
    std::optional<FizikselKonum> imlec;
    std::vector<Monitor> monitorler;
    std::vector<FizikselKonum> oncekiler;
    FizikselKonum beklenen;
  };
  const Durum durumlar[] = {
      {"pointer on the first", {920, 640}, FizikselKonum{100, 100}, iki, {}, {500, 200}},
      {"pointer on the second: its work area", {920, 640}, FizikselKonum{2000, 500}, iki, {}, {2100, 207}},
      {"pointer unknown: the first", {560, 640}, std::nullopt, iki, {}, {680, 200}},
      {"no monitors: the screen", {560, 640}, FizikselKonum{5, 5}, {}, {}, {1320, 220}},
      {"an earlier window there: one step on", {920, 640}, FizikselKonum{100, 100}, iki, {{500, 200}}, {532, 232}},
      {"two earlier: two steps", {920, 640}, FizikselKonum{100, 100}, iki, {{500, 200}, {532, 232}}, {564, 264}},
      {"larger than the area: its corner", {2000, 1100}, FizikselKonum{100, 100}, iki, {}, {0, 0}},
  };
  for (auto& d : durumlar)
    EXPECT_EQ(yeni_pencere_konumu(d.boyut, d.imlec, d.monitorler, ekran, d.oncekiler), d.beklenen) << d.ad;
}

using test::sonunda;

// The test's client maps a window as soon as it has made it, unlike a browser: its map often reaches
// the window manager before the catch, and is dropped there. Such a window shows a moment later.
XYerlestiriciAyari aninda_esleyen() {
  XYerlestiriciAyari ayar;
  ayar.yakalama_suresi = std::chrono::milliseconds(200);
  return ayar;
}

// One desktop with a window manager for the suite: starting one takes a while.
class XYerlestiriciTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { masa_ = new test::XMasasi(true); }
  static void TearDownTestSuite() {
    delete masa_;
    masa_ = nullptr;
  }
  void SetUp() override {
    yerlestirici_ = XYerlestirici::baslat(x_baglayici(masa_->gorunum()), aninda_esleyen());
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
    // Placed before it maps: the placer reads that map a moment later.
    EXPECT_TRUE(sonunda([&] { return yerlestirici_->yerlestirilen(kimlik) == w; }));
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

// A hidden window is withdrawn, not closed: the same X window leaves the screen and the taskbar,
// and comes back at its place with its states, on top, off the taskbar and focused, each time.
TEST_F(XYerlestiriciTest, GizlenenPencereAyniPencereyleGeriGelir) {
  test::XIstemcisi i(masa_->gorunum());
  XYerlesim panel{{380, 424}, FizikselKonum{1534, 402}, true, true, false};
  panel.boyutlanir = false;
  yerlestirici_->bekle(21, "tmp_k_ac-21-1.html", panel);
  auto w = i.yap("tmp_k_ac-21-1.html");
  i.goster(w);
  const test::Gorunen beklenen{1534, 402, 380, 424, false, true, true};
  ASSERT_EQ(bekle(i, w, beklenen), beklenen);
  auto listede = [&] {
    auto v = i.pencereler();
    return std::any_of(v.begin(), v.end(), [&](auto& p) { return p.first == w; });
  };
  for (int tur = 1; tur <= 3; ++tur) {
    SCOPED_TRACE(tur);
    auto baska = i.yap("tmp_k_baska-" + std::to_string(tur));
    i.goster(baska);
    panel.gorunur = false;
    yerlestirici_->degistir(21, panel);
    EXPECT_TRUE(sonunda([&] { return !i.gorunur_mu(w) && !listede(); }));
    panel.gorunur = true;
    panel.konum = FizikselKonum{1534 - tur * 10, 402};
    yerlestirici_->degistir(21, panel);
    yerlestirici_->odakla(21);
    const test::Gorunen yeniden{1534 - tur * 10, 402, 380, 424, false, true, true};
    EXPECT_EQ(bekle(i, w, yeniden), yeniden);
    // Its place and states are set before it maps: mapped a moment later.
    EXPECT_TRUE(sonunda([&] { return i.gorunur_mu(w); }));
    EXPECT_TRUE(sonunda([&] { return i.odakta() == w; })) << i.odakta();
    EXPECT_EQ(yerlestirici_->yerlestirilen(21), w);
  }
}

// A window made hidden (a page that loads at start) is withdrawn as soon as it maps, and shows at
// its place when asked.
TEST_F(XYerlestiriciTest, GizliAcilanPencereEsleninceCekilir) {
  test::XIstemcisi i(masa_->gorunum());
  XYerlesim panel{{380, 424}, FizikselKonum{1200, 300}, true, true, false};
  panel.gorunur = false;
  yerlestirici_->bekle(23, "tmp_k_ac-23-1.html", panel);
  auto w = i.yap("tmp_k_ac-23-1.html");
  // Watched from its creation: the map may come late under load, and until it comes the window is
  // off the screen as if already withdrawn.
  xcb_connection_t* c = xcb_connect(masa_->gorunum().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const std::uint32_t maske = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &maske);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the mask is in place
  // A browser maps a window a while after naming it: caught first (else its map can reach the window
  // manager before the catch, which drops it; the window then stays off the screen unmapped).
  ASSERT_TRUE(sonunda([&] { return i.yonetimsiz_mi(w); }));
  i.goster(w);
  bool eslendi = false, cekildi = false;
  sonunda([&] {
    while (auto* o = xcb_poll_for_event(c)) {
      const auto tur = o->response_type & 0x7f;
      if (tur == XCB_MAP_NOTIFY && reinterpret_cast<xcb_map_notify_event_t*>(o)->window == w) eslendi = true;
      if (tur == XCB_UNMAP_NOTIFY && eslendi && reinterpret_cast<xcb_unmap_notify_event_t*>(o)->window == w)
        cekildi = true;
      free(o);
    }
    return cekildi;
  });
  xcb_disconnect(c);
  ASSERT_TRUE(eslendi) << "never mapped";
  // Mapped by its browser, then withdrawn.
  EXPECT_TRUE(sonunda([&] {
    auto v = i.pencereler();
    return !i.gorunur_mu(w) && std::none_of(v.begin(), v.end(), [&](auto& p) { return p.first == w; });
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(i.gorunur_mu(w));
  panel.gorunur = true;
  yerlestirici_->degistir(23, panel);
  const test::Gorunen beklenen{1200, 300, 380, 424, false, true, true};
  EXPECT_EQ(bekle(i, w, beklenen), beklenen);
}

// A launch's browser window that goes (the user closed it, its browser ended) is told at once, with
// whether it was on the screen as shown: its page may stay connected for a while after, as the
// browser ends. A window the browser never mapped is not told of: its launch is waited for as before.
TEST_F(XYerlestiriciTest, GidenPencereBildirilir) {
  struct Durum {
    const char* ad;
    bool eslenir;  // the browser maps it
    bool gizlenir;  // withdrawn before it goes
    std::vector<bool> bildirimler;
  } durumlar[] = {
      {"on the screen", true, false, {true}},
      {"withdrawn", true, true, {false}},
      {"never mapped", false, false, {}},
  };
  test::XIstemcisi i(masa_->gorunum());
  std::uint64_t kimlik = 50;
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    ++kimlik;
    const std::string ad = "tmp_k_ac-" + std::to_string(kimlik) + "-1.html";
    std::mutex m;
    std::vector<bool> bildirimler;
    XYerlesim y{{560, 640}, FizikselKonum{300, 200}};
    y.en_az = FizikselBoyut{500, 600};
    yerlestirici_->bekle(kimlik, ad, y, [&](bool ekrandaydi) {
      std::lock_guard k(m);
      bildirimler.push_back(ekrandaydi);
    });
    auto w = i.yap(ad);
    if (d.eslenir) {
      i.goster(w);
      ASSERT_TRUE(sonunda([&] { return yerlestirici_->yerlestirilen(kimlik) == w && i.gorunur_mu(w); }));
    } else {
      // Found by its name: its limits are written before it maps.
      ASSERT_TRUE(sonunda([&] {
        auto h = i.boyut_ipuclari(w);
        return h.size() == 18 && h[5] == 500;
      }));
    }
    if (d.gizlenir) {
      y.gorunur = false;
      yerlestirici_->degistir(kimlik, y);
      ASSERT_TRUE(sonunda([&] {
        auto v = i.pencereler();
        return !i.gorunur_mu(w) && std::none_of(v.begin(), v.end(), [&](auto& p) { return p.first == w; });
      }));
    }
    i.yok_et(w);
    if (!d.bildirimler.empty()) {
      EXPECT_TRUE(sonunda([&] {
        std::lock_guard k(m);
        return !bildirimler.empty();
      }));
    }
    EXPECT_TRUE(sonunda([&] { return yerlestirici_->yerlestirilen(kimlik) == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard k(m);
    EXPECT_EQ(bildirimler, d.bildirimler);
  }
}

// A launch's window is caught before its browser maps it: that map shows nothing, not even a frame
// of the window manager's at a spot of its choosing, and the window shows only when asked, at its
// place and size, the window manager's like any other. That holds for a window its browser was told
// to put off the screen (the opener launches so a window the placer puts on the screen itself), and
// for one a running browser puts where its last window is, at that one's size (it takes no place
// for a window it opens for another launch): caught, it is moved off the screen and given its size
// before it maps. One mapped before it could be caught ends up the same once shown: the window
// manager had it, or, when the map reached it only after the catch (it drops a map of an
// override-redirect window), the placer gives it back when it is to show.
TEST_F(XYerlestiriciTest, AcilanPencereYakalanirYerindeGorunur) {
  struct Durum {
    const char* ad;
    bool gizli;              // hidden when its browser maps it
    bool hemen;              // its browser maps it at once, before the placer can catch it
    bool ipuclari;           // the browser has written its hints (a program-given place among them)
    FizikselKonum tarayicida;  // where its browser puts it
    test::Gorunen beklenen;  // once shown
  } durumlar[] = {
      {"hidden, then shown at its place", true, false, true, EKRAN_DISI, {1200, 300, 380, 424, false, true, true}},
      {"without the browser's hints yet", true, false, false, EKRAN_DISI, {1200, 300, 380, 424, false, true, true}},
      {"shown without a place of its own: centred", false, false, true, EKRAN_DISI, {500, 220, 920, 640, true}},
      {"mapped at once, hidden, then shown", true, true, true, EKRAN_DISI, {1200, 300, 380, 424, false, true, true}},
      {"put on the screen by a running browser, hidden", true, false, true, {500, 220},
       {1200, 300, 380, 424, false, true, true}},
      {"put on the screen by a running browser, shown", false, false, true, {40, 30},
       {1200, 300, 380, 424, false, true, true}},
  };
  auto listede = [&](test::XIstemcisi& i, xcb_window_t w) {
    auto v = i.pencereler();
    return std::any_of(v.begin(), v.end(), [&](auto& p) { return p.first == w; });
  };
  test::XIstemcisi i(masa_->gorunum());
  i.imleci_tasi(600, 500);
  std::uint64_t kimlik = 60;
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    ++kimlik;
    test::EslemeKaydi kayit(masa_->gorunum());
    const std::string ad = "tmp_k_ac-" + std::to_string(kimlik) + "-1.html";
    XYerlesim y{{920, 640}};
    if (d.beklenen.genislik == 380) {
      y = {{380, 424}, FizikselKonum{1200, 300}, true, true, false};
      y.boyutlanir = false;
    }
    y.gorunur = !d.gizli;
    yerlestirici_->bekle(kimlik, ad, y);
    auto w = i.yap(ad, static_cast<std::int16_t>(d.tarayicida.x), static_cast<std::int16_t>(d.tarayicida.y));
    // As the browser writes them: a program-given place and its own small minimum.
    std::vector<std::uint32_t> tarayicinin(18, 0);
    tarayicinin[0] = 4 | 16;
    tarayicinin[5] = 60;
    tarayicinin[6] = 56;
    if (d.ipuclari) i.boyut_ipuclarini_yaz(w, tarayicinin);
    if (!d.hemen) {
      EXPECT_TRUE(sonunda([&] { return i.yonetimsiz_mi(w); })) << "caught";
    }
    i.goster(w);
    if (d.gizli) {
      // Mapped by its browser (or its map dropped by the window manager), withdrawn again, nothing of
      // it on the screen.
      ASSERT_TRUE(sonunda([&] {
        return d.hemen ? !i.gorunur_mu(w) : !kayit.eslemeler(w).empty() && !i.gorunur_mu(w) && !i.yonetimsiz_mi(w);
      }));
      if (!d.hemen) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(i.gorunur_mu(w));
        EXPECT_FALSE(listede(i, w));
        kayit.esitle();
        auto ekranda = kayit.ekrandakiler(w, 1920, 1080);
        EXPECT_TRUE(ekranda.empty()) << ekranda.front().x << "," << ekranda.front().y;
      }
      y.gorunur = true;
      yerlestirici_->degistir(kimlik, y);
    }
    EXPECT_EQ(bekle(i, w, d.beklenen), d.beklenen);
    EXPECT_TRUE(sonunda([&] { return i.gorunur_mu(w) && listede(i, w); })) << "on the screen, the window manager's";
    EXPECT_FALSE(i.yonetimsiz_mi(w));
    if (d.hemen) continue;
    kayit.esitle();
    auto ekranda = kayit.ekrandakiler(w, 1920, 1080);
    ASSERT_FALSE(ekranda.empty());
    const auto& ilk = ekranda.front();
    EXPECT_EQ(std::pair(ilk.x, ilk.y), std::pair(d.beklenen.x, d.beklenen.y)) << "first on the screen at its place";
    // A frame's map is the frame's size.
    if (!d.beklenen.cerceve)
      EXPECT_EQ(std::pair(ilk.genislik, ilk.yukseklik), std::pair(d.beklenen.genislik, d.beklenen.yukseklik))
          << "first on the screen at its size";
  }
}

// A caught window's map can come late: in the moment the placer gives the window back, before it
// has read the notice (the window then stayed mapped without the window manager: no frame, no focus,
// shown where it was put), or after the wait for it ran out (a loaded machine; the window manager
// then put it on the screen while it was to stay hidden). Either way nothing of it shows while it is
// hidden, and once shown it is the window manager's: framed, mapped through it, at its place.
TEST_F(XYerlestiriciTest, YakalananPencereninGecEslemesi) {
  struct Durum {
    const char* ad;
    bool gizli;        // hidden when its browser maps it, shown afterwards
    bool birakirken;   // its browser maps it as the placer gives it back, else after its wait
  } durumlar[] = {
      {"shown, mapped as its wait runs out", false, true},
      {"hidden, mapped as it is given back for its show", true, true},
      {"hidden, mapped after its wait ran out", true, false},
  };
  // The browser's map from a connection of its own, done by the server before the placer goes on.
  xcb_connection_t* tarayici = xcb_connect(masa_->gorunum().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(tarayici), 0);
  std::atomic<xcb_window_t> birakirken_eslenecek{XCB_WINDOW_NONE};
  XYerlestiriciAyari ayar;
  ayar.yakalama_suresi = std::chrono::milliseconds(100);
  ayar.birakmadan_once = [&](std::uint32_t w) {
    if (w != birakirken_eslenecek.exchange(XCB_WINDOW_NONE)) return;
    xcb_map_window(tarayici, w);
    free(xcb_get_input_focus_reply(tarayici, xcb_get_input_focus(tarayici), nullptr));
  };
  auto yerlestirici = XYerlestirici::baslat(x_baglayici(masa_->gorunum()), ayar);
  ASSERT_TRUE(yerlestirici);
  test::XIstemcisi i(masa_->gorunum());
  std::uint64_t kimlik = 70;
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    ++kimlik;
    test::EslemeKaydi kayit(masa_->gorunum());
    const std::string ad = "tmp_k_ac-" + std::to_string(kimlik) + "-1.html";
    XYerlesim y{{560, 640}, FizikselKonum{300, 200}};
    y.gorunur = !d.gizli;
    yerlestirici->bekle(kimlik, ad, y);
    auto w = i.yap(ad, EKRAN_DISI.x, EKRAN_DISI.y);
    if (d.birakirken) birakirken_eslenecek = w;
    ASSERT_TRUE(sonunda([&] { return i.yonetimsiz_mi(w) || birakirken_eslenecek == XCB_WINDOW_NONE; })) << "caught";
    if (d.gizli) {
      // Past its wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (!d.birakirken) {
        i.goster(w);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      kayit.esitle();
      auto ekranda = kayit.ekrandakiler(w, 1920, 1080);
      EXPECT_TRUE(ekranda.empty()) << "hidden, yet on the screen at " << ekranda.front().x << "," << ekranda.front().y;
      y.gorunur = true;
      yerlestirici->degistir(kimlik, y);
    }
    const test::Gorunen beklenen{300, 200, 560, 640, true};
    EXPECT_EQ(bekle(i, w, beklenen), beklenen);
    EXPECT_TRUE(sonunda([&] {
      auto v = i.pencereler();
      return i.gorunur_mu(w) && std::any_of(v.begin(), v.end(), [&](auto& p) { return p.first == w; });
    })) << "on the screen, the window manager's";
    EXPECT_FALSE(i.yonetimsiz_mi(w));
    EXPECT_EQ(birakirken_eslenecek, XCB_WINDOW_NONE) << "given back";
    kayit.esitle();
    auto ekranda = kayit.ekrandakiler(w, 1920, 1080);
    ASSERT_FALSE(ekranda.empty());
    EXPECT_FALSE(ekranda.front().yonetimsiz) << "first on the screen without the window manager";
    EXPECT_EQ(std::pair(ekranda.front().x, ekranda.front().y), std::pair(300, 200));
  }
  xcb_disconnect(tarayici);
}

// What a window allows is the window manager's to enforce: the add-device window cannot be
// maximised or resized, settings not made smaller than its minimum; the browser's rewrite of its
// hints (when it maps or resizes) does not undo it, nor a hide and show.
TEST_F(XYerlestiriciTest, PencereninIzinleriUygulanir) {
  test::XIstemcisi i(masa_->gorunum());
  XYerlesim ayarlar{{920, 640}, FizikselKonum{40, 30}};
  ayarlar.en_az = FizikselBoyut{760, 480};
  XYerlesim cihaz_ekle{{560, 640}, FizikselKonum{300, 200}};
  cihaz_ekle.boyutlanir = cihaz_ekle.kucultulur = cihaz_ekle.buyutulur = false;
  yerlestirici_->bekle(31, "tmp_k_ac-31-1.html", ayarlar);
  yerlestirici_->bekle(32, "tmp_k_ac-32-1.html", cihaz_ekle);
  auto a = i.yap("tmp_k_ac-31-1.html");
  auto c = i.yap("tmp_k_ac-32-1.html");
  i.goster(a);
  i.goster(c);
  ASSERT_EQ(bekle(i, c, {300, 200, 560, 640, true}), (test::Gorunen{300, 200, 560, 640, true}));
  ASSERT_EQ(bekle(i, a, {40, 30, 920, 640, true}), (test::Gorunen{40, 30, 920, 640, true}));
  auto denetle = [&] {
    i.buyutme_iste(c);
    i.boyut_iste(c, 900, 900);
    i.boyut_iste(a, 500, 360);
    EXPECT_TRUE(sonunda([&] { return i.gorunen(a).genislik == 760 && i.gorunen(a).yukseklik == 480; }))
        << i.gorunen(a);
    // Under load the window manager can show a request's effect for a moment before the rule's.
    EXPECT_EQ(bekle(i, c, {300, 200, 560, 640, true}), (test::Gorunen{300, 200, 560, 640, true}));
    i.boyut_iste(a, 920, 640);
    EXPECT_TRUE(sonunda([&] { return i.gorunen(a).genislik == 920; }));
  };
  denetle();
  // As the browser writes them again: a program-given place and its own small minimum.
  std::vector<std::uint32_t> tarayicinin(18, 0);
  tarayicinin[0] = 4 | 16;
  tarayicinin[5] = 60;
  tarayicinin[6] = 56;
  i.boyut_ipuclarini_yaz(a, tarayicinin);
  i.boyut_ipuclarini_yaz(c, tarayicinin);
  EXPECT_TRUE(sonunda([&] {
    auto h = i.boyut_ipuclari(a);
    return h.size() == 18 && h[5] == 760 && h[6] == 480;
  }));
  denetle();
  cihaz_ekle.gorunur = false;
  yerlestirici_->degistir(32, cihaz_ekle);
  ASSERT_TRUE(sonunda([&] { return !i.gorunur_mu(c); }));
  cihaz_ekle.gorunur = true;
  yerlestirici_->degistir(32, cihaz_ekle);
  ASSERT_TRUE(sonunda([&] { return i.gorunur_mu(c); }));
  denetle();
}

// A window without a place of its own used to open where the browser said, on top of the last
// one: now it is centred on the pointer's monitor, the next of the same size a step on.
TEST_F(XYerlestiriciTest, YeriOlmayanPencereOrtalanir) {
  test::XIstemcisi i(masa_->gorunum());
  i.imleci_tasi(600, 500);
  std::vector<xcb_window_t> pencereler;
  for (std::uint64_t kimlik : {41, 42}) {
    const std::string ad = "tmp_k_ac-" + std::to_string(kimlik) + "-1.html";
    yerlestirici_->bekle(kimlik, ad, {{920, 640}});
    pencereler.push_back(i.yap(ad));
    i.goster(pencereler.back());
    ASSERT_TRUE(sonunda([&] { return yerlestirici_->yerlestirilen(kimlik) == pencereler.back(); }));
  }
  EXPECT_EQ(bekle(i, pencereler[0], {500, 220, 920, 640, true}), (test::Gorunen{500, 220, 920, 640, true}));
  EXPECT_EQ(bekle(i, pencereler[1], {532, 252, 920, 640, true}), (test::Gorunen{532, 252, 920, 640, true}));
}

// Without a window manager the window itself is configured.
TEST(XYerlestirici, PencereYoneticisizYerlesir) {
  test::XMasasi masa(false);
  auto y = XYerlestirici::baslat(x_baglayici(masa.gorunum()), aninda_esleyen());
  ASSERT_TRUE(y);
  test::XIstemcisi i(masa.gorunum());
  y->bekle(4, "tmp_k_ac-4-1.html", {{560, 640}, FizikselKonum{300, 200}});
  auto w = i.yap("tmp_k_ac-4-1.html");
  i.goster(w);
  const test::Gorunen beklenen{300, 200, 560, 640};
  EXPECT_TRUE(sonunda([&] { return i.gorunen(w) == beklenen; })) << i.gorunen(w);
  y->odakla(4);
  EXPECT_TRUE(sonunda([&] { return i.odakta() == w; })) << i.odakta();
  XYerlesim gizli{{560, 640}, FizikselKonum{300, 200}};
  gizli.gorunur = false;
  y->degistir(4, gizli);
  EXPECT_TRUE(sonunda([&] { return !i.gorunur_mu(w); }));
  y->degistir(4, {{560, 640}, FizikselKonum{310, 210}});
  y->odakla(4);
  const test::Gorunen yeniden{310, 210, 560, 640};
  EXPECT_TRUE(sonunda([&] { return i.gorunur_mu(w) && i.gorunen(w) == yeniden; })) << i.gorunen(w);
  EXPECT_TRUE(sonunda([&] { return i.odakta() == w; })) << i.odakta();
}

// The X server restarts under a running placer (the display restarts): it connects again, and a
// window announced afterwards is placed, frameless, as before.
TEST(XYerlestirici, EkranYenidenBaslayincaBaglanir) {
  test::XMasasi masa(true);
  auto y = XYerlestirici::baslat(x_baglayici(masa.gorunum()), aninda_esleyen());
  ASSERT_TRUE(y);
  ASSERT_TRUE(y->bagli());
  masa.yeniden_baslat();
  EXPECT_TRUE(sonunda([&] { return y->bagli(); }));
  test::XIstemcisi i(masa.gorunum());
  const XYerlesim panel{{380, 424}, FizikselKonum{1534, 402}, true, true, false};
  y->bekle(5, "tmp_k_ac-5-1.html", panel);
  auto w = i.yap("tmp_k_ac-5-1.html");
  i.goster(w);
  const test::Gorunen beklenen{1534, 402, 380, 424, false, true, true};
  EXPECT_TRUE(sonunda([&] { return i.gorunen(w) == beklenen; })) << i.gorunen(w);
}

// The withdrawal notice the window manager gets is a whole 32-byte event: the bytes after the
// notice's own fields are zero, not what lay beside it in the placer's memory.
TEST(XYerlestirici, CekilmeBildirimininSonBaytlariSifir) {
  test::XMasasi masa(false);
  auto y = XYerlestirici::baslat(x_baglayici(masa.gorunum()), aninda_esleyen());
  ASSERT_TRUE(y);
  test::XIstemcisi i(masa.gorunum());
  XYerlesim ayar{{560, 640}, FizikselKonum{300, 200}};
  y->bekle(6, "tmp_k_ac-6-1.html", ayar);
  auto w = i.yap("tmp_k_ac-6-1.html");
  i.goster(w);
  ASSERT_TRUE(sonunda([&] { return i.gorunen(w) == test::Gorunen{300, 200, 560, 640}; })) << i.gorunen(w);

  // Watches the root as a window manager does.
  xcb_connection_t* c = xcb_connect(masa.gorunum().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_window_t kok = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::uint32_t maske = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, kok, XCB_CW_EVENT_MASK, &maske);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the mask is in place

  ayar.gorunur = false;
  y->degistir(6, ayar);
  std::array<unsigned char, 32> bildirim{};
  bool geldi = false;
  sonunda([&] {
    while (auto* o = xcb_poll_for_event(c)) {
      auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(o);
      // Sent by a client, not the server's own notice of the unmap.
      if ((o->response_type & 0x7f) == XCB_UNMAP_NOTIFY && (o->response_type & 0x80) && u->window == w) {
        std::memcpy(bildirim.data(), o, bildirim.size());
        geldi = true;
      }
      free(o);
    }
    return geldi;
  });
  xcb_disconnect(c);
  ASSERT_TRUE(geldi);
  EXPECT_TRUE(std::all_of(bildirim.begin() + sizeof(xcb_unmap_notify_event_t), bildirim.end(),
                          [](unsigned char b) { return b == 0; }));
}

// Without a way to connect there is none; a display that is not there yet is waited for.
TEST(XYerlestirici, EkranYoksaBaglanamaz) {
  EXPECT_FALSE(XYerlestirici::baslat(XBaglayici{}));
  auto y = XYerlestirici::baslat(x_baglayici(":65000"));
  ASSERT_TRUE(y);
  EXPECT_FALSE(y->bagli());
}

}  // namespace
}  // namespace masaustu
