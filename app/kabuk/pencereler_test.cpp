#include "app/kabuk/pencereler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "app/kabuk/test/kabuk_duzeni.hpp"

using namespace app;
using app::test::KabukDuzeni;
using masaustu::FizikselDikdortgen;
using masaustu::FizikselKonum;
using masaustu::Monitor;
using masaustu::Olcu;
using masaustu::SimgeDikdortgeni;
namespace ch = std::chrono;

TEST(PanelKonumu, Tablo) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  // A 1920 × 1080 monitor with a 40-pixel taskbar at the bottom or at the top.
  const Monitor alt_cubuk{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0};
  const Monitor ust_cubuk{{0, 0, 1920, 1080}, {0, 40, 1920, 1040}, 1.0};
  const Monitor yuksek{{0, 0, 2880, 1620}, {0, 0, 2880, 1560}, 1.5};
  const Monitor ikinci{{1920, 0, 1280, 1024}, {1920, 0, 1280, 984}, 1.0};
  auto fiz = [](double x, double y, double w, double h) { return SimgeDikdortgeni{{x, y, false}, {w, h, false}}; };
  struct Durum {
    const char* ad;
    double olcek;
    SimgeDikdortgeni simge;
    masaustu::FizikselBoyut panel;
    std::vector<Monitor> monitorler;
    FizikselKonum beklenen;
  };
  const std::vector<Durum> durumlar = {
      // Above the icon, 6 px away, centred on it.
      {"alt çubuk", 1.0, fiz(1700, 1045, 24, 30), {380, 560}, {alt_cubuk}, {1522, 479}},
      // Kept 6 px inside the right edge of the work area.
      {"alt çubuk, sağ kenar", 1.0, fiz(1900, 1045, 24, 30), {380, 560}, {alt_cubuk}, {1534, 479}},
      // Below the icon; kept 6 px inside the left edge.
      {"üst çubuk, sol kenar", 1.0, fiz(100, 5, 24, 30), {380, 560}, {ust_cubuk}, {6, 41}},
      // Below the icon but never above the work area's top.
      {"üst çubuk, çalışma alanının üstü", 1.0, fiz(900, 0, 24, 30), {380, 560}, {ust_cubuk}, {722, 40}},
      // Taller than the space above the icon: its top is the work area's top.
      {"panel sığmıyor", 1.0, fiz(1700, 1045, 24, 30), {380, 1200}, {alt_cubuk}, {1522, 0}},
      // Wider than the work area: the upper bound falls below the lower one and is raised to it.
      {"panel geniş", 1.0, fiz(100, 1045, 24, 30), {2000, 560}, {alt_cubuk}, {6, 479}},
      // Scale 1.5 with a logical rectangle: position and size times 1.5, margin 9.
      {"ölçek 1.5", 1.5, {{1000, 700, true}, {16, 20, true}}, {570, 840}, {yuksek}, {1227, 201}},
      // A logical position with a physical size.
      {"karışık", 1.5, {{1000, 700, true}, {24, 30, false}}, {570, 840}, {yuksek}, {1227, 201}},
      // The monitor that contains the icon's centre decides.
      {"ikinci monitör", 1.0, fiz(3000, 990, 24, 30), {380, 560}, {alt_cubuk, ikinci}, {2814, 424}},
      // No monitor: the first guess, unclamped.
      {"monitör yok", 1.0, fiz(-50, 10, 20, 20), {380, 560}, {}, {-230, 36}},
      {"monitörün dışında", 1.0, fiz(5000, 5000, 20, 20), {380, 560}, {alt_cubuk}, {4820, 5026}},
      // Halves go away from zero.
      {"yarımlar", 1.0, fiz(100, 10.5, 25, 0), {380, 560}, {}, {-78, 17}},
      {"pozitif yarım", 1.0, fiz(300, -20.5, 25, 0), {380, 560}, {}, {123, -15}},
      // Not a number: 0; beyond 32 bits: the range's end.
      {"NaN", 1.0, fiz(NaN, NaN, 24, 30), {380, 560}, {alt_cubuk}, {0, 0}},
      {"NaN ölçek", NaN, {{10, 10, true}, {20, 20, true}}, {380, 560}, {alt_cubuk}, {0, 0}},
      {"taşma", 1.0, fiz(1e12, -1e12, 24, 30), {380, 560}, {},
       {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}},
      // An unknown panel size (0 × 0) still goes beside the icon.
      {"panel boyutu yok", 1.0, fiz(1700, 1045, 24, 30), {0, 0}, {alt_cubuk}, {1712, 1039}},
  };
  for (auto& d : durumlar) {
    auto bul = [&](double x, double y) -> std::optional<Monitor> {
      for (auto& m : d.monitorler)
        if (m.alan.icerir(x, y)) return m;
      return std::nullopt;
    };
    EXPECT_EQ(panel_konumu(d.olcek, d.simge, d.panel, bul), d.beklenen) << d.ad;
  }
}

TEST(PencereAyari, EtiketeGore) {
  struct Durum {
    std::string etiket, baslik;
    masaustu::MantiksalBoyut boyut;
    std::optional<masaustu::MantiksalBoyut> en_az;
    bool degisir;  // resizable, minimizable, maximizable
  };
  for (auto& d : std::vector<Durum>{
           {"ayarlar", "Ravez Oduvavi", {920, 640}, masaustu::MantiksalBoyut{760, 480}, true},
           {"yenilikler", "Yenilikler", {520, 620}, std::nullopt, false},
           {"cihaz-ekle", "Cihaz Ekle", {560, 640}, std::nullopt, false},
           {"baska-bir-sey", "Cihaz Ekle", {560, 640}, std::nullopt, false},
           {"ayarlar2", "Cihaz Ekle", {560, 640}, std::nullopt, false},
       }) {
    auto a = pencere_ayari(d.etiket);
    EXPECT_EQ(a.etiket, d.etiket);
    EXPECT_EQ(a.baslik, d.baslik) << d.etiket;
    EXPECT_EQ(a.boyut, d.boyut) << d.etiket;
    EXPECT_EQ(a.en_az, d.en_az) << d.etiket;
    EXPECT_EQ(a.boyutlanir, d.degisir) << d.etiket;
    EXPECT_EQ(a.kucultulur, d.degisir) << d.etiket;
    EXPECT_EQ(a.buyutulur, d.degisir) << d.etiket;
    EXPECT_FALSE(a.gorunur) << d.etiket;
    EXPECT_FALSE(a.saydam || a.cercevesiz || a.hep_ustte) << d.etiket;
  }
  auto p = panel_ayari();
  EXPECT_EQ(p.etiket, "menu");
  EXPECT_EQ(p.baslik, "Ravez Oduvavi");
  EXPECT_EQ(p.boyut, (masaustu::MantiksalBoyut{380, 560}));
  EXPECT_FALSE(p.gorunur || p.boyutlanir || p.odaklanir || p.gorev_cubugunda);
  EXPECT_TRUE(p.saydam && p.cercevesiz && p.hep_ustte && p.golge);
}

TEST(PencereAc, YeniPencereGizliDogarBirBucukSaniyeSonraGorunur) {
  KabukDuzeni d;
  pencere_ac(*d.kabuk, **d.sahte, "cihaz-ekle");
  auto p = d.pencere("cihaz-ekle");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->gorunur);
  ASSERT_TRUE(d.kapi->bekleyen(1));
  EXPECT_EQ(d.kapi->sureler(), (std::vector<ch::nanoseconds>{ch::milliseconds(1500)}));
  d.kapi->ac();
  ASSERT_TRUE(d.isleyerek_bekle([&] { return d.pencere("cihaz-ekle")->gorunur; }));
  EXPECT_TRUE(d.pencere("cihaz-ekle")->odakta);
}

TEST(PencereAc, SayfaGosterdiyseYedekGosterimBirSeyYapmaz) {
  KabukDuzeni d;
  pencere_ac(*d.kabuk, **d.sahte, "ayarlar");
  ASSERT_TRUE(d.kapi->bekleyen(1));
  // The page shows its window when its first status arrives.
  auto p = d.sahte->uygulama->pencere("ayarlar");
  ASSERT_TRUE(p->goster());
  d.sahte->platform->temizle();
  d.kapi->ac();
  // The thread has run once its wait is over; give it the moment it needs to ask.
  std::this_thread::sleep_for(ch::milliseconds(50));
  for (auto& k : d.sahte->platform->kayitlar()) EXPECT_NE(k, "goster ayarlar");
}

TEST(PencereAc, VarOlanPencereOneGelirIkincisiAcilmaz) {
  KabukDuzeni d;
  pencere_ac(*d.kabuk, **d.sahte, "ayarlar");
  auto ilk = d.pencere("ayarlar");
  ASSERT_TRUE(ilk);
  d.sahte->uygulama->pencereler().kucultuldu_bildir(ilk->kimlik);
  ASSERT_TRUE(d.pencere("ayarlar")->kucultulmus);
  d.sahte->platform->temizle();
  pencere_ac(*d.kabuk, **d.sahte, "ayarlar");
  auto p = d.pencere("ayarlar");
  EXPECT_EQ(p->kimlik, ilk->kimlik);
  EXPECT_FALSE(p->kucultulmus);
  EXPECT_TRUE(p->gorunur);
  EXPECT_TRUE(p->odakta);
  EXPECT_EQ(d.sahte->platform->kayitlar(),
            (std::vector<std::string>{"kucultmeyi_kaldir ayarlar", "goster ayarlar", "odakla ayarlar"}));
  EXPECT_EQ(d.pencere_etiketleri(), (std::vector<std::string>{"ayarlar"}));
}

TEST(PencereAc, BaskaIpliktenAnaIpligeGider) {
  KabukDuzeni d;
  std::thread([&] { pencere_ac(*d.kabuk, **d.sahte, "yenilikler"); }).join();
  EXPECT_FALSE(d.pencere("yenilikler")) << "ana iplik çalışmadan pencere açılmaz";
  d.isle();
  EXPECT_TRUE(d.pencere("yenilikler"));
}

namespace {

// The tray panel of the set-up step on a 1920 × 1080 monitor with a taskbar at the bottom.
class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    d.sahte->platform->monitor_ekle(Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0});
    ASSERT_TRUE(menu_penceresi_kur(**d.sahte));
  }
  void tikla() { menu_goster(*d.kabuk, **d.sahte, simge); }
  bool gorunur() { return d.pencere("menu")->gorunur; }
  std::size_t acildi_olaylari() {
    std::size_t n = 0;
    for (auto& [ad, veri] : d.sahte->platform->olaylar()) n += ad == "menu-acildi" && veri.is_null();
    return n;
  }
  // The panel loses the focus, as a click elsewhere (or on the icon) does.
  void odak_kaybet() {
    auto p = d.sahte->uygulama->pencere("menu");
    d.sahte->uygulama->pencereler().odak_bildir(p->kimlik(), false);
    d.isle();
  }

  KabukDuzeni d;
  SimgeDikdortgeni simge{{1700, 1045, false}, {24, 30, false}};
};

}  // namespace

TEST_F(Panel, IkiTikAcarVeKapatir) {
  EXPECT_FALSE(gorunur());
  tikla();
  EXPECT_TRUE(gorunur());
  EXPECT_TRUE(d.pencere("menu")->odakta);
  EXPECT_EQ(d.pencere("menu")->konum, (FizikselKonum{1522, 479}));
  EXPECT_EQ(acildi_olaylari(), 1u);
  tikla();
  EXPECT_FALSE(gorunur());
  EXPECT_EQ(acildi_olaylari(), 1u);
}

TEST_F(Panel, OdakKaybiylaKapaninca300MsKorunur) {
  tikla();
  // The click on the icon takes the focus first: the panel hides itself, and that click must not
  // open it again.
  odak_kaybet();
  EXPECT_FALSE(gorunur());
  d.h.saat.ilerlet(ch::milliseconds(299));
  tikla();
  EXPECT_FALSE(gorunur());
  EXPECT_EQ(acildi_olaylari(), 1u);
  d.h.saat.ilerlet(ch::milliseconds(1));
  tikla();
  EXPECT_TRUE(gorunur());
  EXPECT_EQ(acildi_olaylari(), 2u);
}

TEST_F(Panel, MenuKapatGizler) {
  tikla();
  EXPECT_EQ(d.komut("menu_kapat").sonuc, masaustu::JsonDeger(nullptr));
  EXPECT_FALSE(gorunur());
  // Hidden while it had the focus: the focus loss that follows guards the icon as a click would.
  tikla();
  EXPECT_FALSE(gorunur());
  d.h.saat.ilerlet(ch::milliseconds(300));
  tikla();
  EXPECT_TRUE(gorunur());
}

// The panel's size comes from its page, at the page's scale (its zoom included); the margin and an
// icon given in logical pixels go by the scale of the icon's screen. Zoom in another window used to
// reach the panel's page and the placement with it.
TEST(PanelOlcegi, BoyutSayfadanOlcekEkrandan) {
  struct Durum {
    const char* ad;
    double ekran, sayfa;
    FizikselKonum beklenen;
  } durumlar[] = {
      // 380 × 424 logical at 1.5: 570 × 636 physical; margin 9, kept inside the right edge.
      {"screen at 1.5", 1.5, 1.5, {1920 - 570 - 9, 1045 - 636 - 9}},
      // Zoomed to 200 % on a screen of 1: 760 × 848 physical, margin 6.
      {"page zoomed to 2 on a screen of 1", 1.0, 2.0, {1920 - 760 - 6, 1045 - 848 - 6}},
  };
  for (auto& c : durumlar) {
    KabukDuzeni d;
    d.sahte->platform->monitor_ekle(Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, c.ekran});
    ASSERT_TRUE(menu_penceresi_kur(**d.sahte));
    auto p = d.sahte->uygulama->pencere("menu");
    ASSERT_TRUE(p->boyut_ayarla({380, 424}));
    d.sahte->uygulama->pencereler().olcek_bildir(p->kimlik(), c.sayfa);
    menu_goster(*d.kabuk, **d.sahte, {{1700, 1045, false}, {24, 30, false}});
    EXPECT_EQ(d.pencere("menu")->konum, c.beklenen) << c.ad;
  }
}

// The page sets its height once it has drawn: a shown panel is placed again for it, keeping its
// bottom edge above the icon. The first show after a start used to float 136 px above the tray.
TEST_F(Panel, SayfaYuksekliginiDegistirinceYenidenYerlesir) {
  tikla();
  EXPECT_EQ(d.pencere("menu")->konum, (FizikselKonum{1522, 479}));
  auto p = d.sahte->uygulama->pencere("menu");
  ASSERT_TRUE(p->boyut_ayarla({380, 424}));
  d.isle();
  EXPECT_EQ(d.pencere("menu")->konum, (FizikselKonum{1522, 1045 - 424 - 6}));
  ASSERT_TRUE(p->boyut_ayarla({380, 500}));
  d.isle();
  EXPECT_EQ(d.pencere("menu")->konum, (FizikselKonum{1522, 1045 - 500 - 6}));
  // Hidden, it waits for its next show.
  tikla();
  ASSERT_FALSE(gorunur());
  ASSERT_TRUE(p->boyut_ayarla({380, 424}));
  d.isle();
  EXPECT_EQ(d.pencere("menu")->konum, (FizikselKonum{1522, 1045 - 500 - 6}));
}

// The panel's window went (the user closed its browser window): the tray is not dead, the click
// makes the panel again and opens it.
TEST_F(Panel, PanelYoksaTikYenidenKurar) {
  ASSERT_TRUE(d.sahte->uygulama->pencere("menu")->kapat());
  d.sahte->platform->temizle();
  tikla();
  ASSERT_TRUE(d.pencere("menu"));
  EXPECT_TRUE(gorunur());
  EXPECT_EQ(d.pencere("menu")->konum, (FizikselKonum{1522, 479}));
  EXPECT_EQ(acildi_olaylari(), 1u);
  tikla();
  EXPECT_FALSE(gorunur());
}

namespace {

// A first start (no known device): the set-up step opens the settings window by itself, and the
// tray panel is created hidden. The icon lies on a 1920 × 1080 monitor.
class PanelIlkAcilis : public ::testing::Test {
 public:
  void SetUp() override {
    d.sahte->platform->monitor_ekle(Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0});
    ASSERT_TRUE(d.hazirla());
    ASSERT_TRUE(d.kapi->bekleyen(1));
  }
  void tikla() { menu_goster(*d.kabuk, **d.sahte, {{1700, 1045, false}, {24, 30, false}}); }
  // Runs the main thread's work until none is left (a focus event may bring another).
  void bitir() {
    for (int i = 0; i < 10 && d.isle() > 0; ++i) {
    }
  }
  void odak_kaybet() {
    d.sahte->uygulama->pencereler().odak_bildir(d.pencere("menu")->kimlik, false);
    bitir();
  }
  bool acik_ve_odakta() {
    auto p = d.pencere("menu");
    return p->gorunur && p->odakta;
  }

  KabukDuzeni d;
};

}  // namespace

// The user opens the panel while the settings window is still coming: its fallback show, its
// browser window taking the focus as it maps, and its page's show on the first status each take the
// focus, and none of them closes the panel. Once that start is over, a focus loss hides it again.
TEST_F(PanelIlkAcilis, KendiligindenAcilanPencereOdagiAlincaPanelAcikKalir) {
  d.h.saat.ilerlet(ch::milliseconds(1200));
  tikla();
  ASSERT_TRUE(acik_ve_odakta());

  // The fallback show, on its own thread.
  d.kapi->ac();
  auto odaklandi = [&] {
    for (auto& k : d.sahte->platform->kayitlar())
      if (k == "odakla ayarlar") return true;
    return false;
  };
  // The settings window takes the focus at once; the panel has it again once its event is handled.
  EXPECT_TRUE(d.isleyerek_bekle([&] { return odaklandi() && acik_ve_odakta(); })) << "yedek gösterim";
  EXPECT_TRUE(d.pencere("ayarlar")->gorunur);

  // The settings browser window maps and the window manager gives it the focus.
  d.h.saat.ilerlet(ch::seconds(4));
  odak_kaybet();
  EXPECT_TRUE(acik_ve_odakta()) << "pencere yöneticisi";

  // Its page shows and focuses its window on the first status.
  auto ayarlar = d.sahte->uygulama->pencere("ayarlar");
  ASSERT_TRUE(ayarlar->goster());
  ASSERT_TRUE(ayarlar->odakla());
  bitir();
  EXPECT_TRUE(acik_ve_odakta()) << "ilk durum";

  // Later the user clicks elsewhere.
  d.h.saat.ilerlet(KENDILIGINDEN_ACILIS_SURESI);
  odak_kaybet();
  EXPECT_FALSE(d.pencere("menu")->gorunur);
}

// During that start the user still closes the panel: the icon (whose click takes the focus first)
// and the page's menu_kapat.
TEST_F(PanelIlkAcilis, SimgeVeMenuKapatYineKapatir) {
  struct Durum {
    const char* ad;
    std::function<void(PanelIlkAcilis&)> kapat;
  };
  for (auto& durum : std::vector<Durum>{
           {"simge",
            [](PanelIlkAcilis& t) {
              t.odak_kaybet();
              t.tikla();
            }},
           {"menu_kapat", [](PanelIlkAcilis& t) { ASSERT_TRUE(t.d.komut("menu_kapat", "{}", "menu").sonuc); }},
       }) {
    d.h.saat.ilerlet(PANEL_KORUMASI);
    tikla();
    ASSERT_TRUE(acik_ve_odakta()) << durum.ad;
    durum.kapat(*this);
    bitir();
    EXPECT_FALSE(d.pencere("menu")->gorunur) << durum.ad;
  }
}
