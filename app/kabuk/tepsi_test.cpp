/*
 * Tests the tray: the text builders against a table of states, the set-up's icon and menu,
 * durum_yay from another thread and from the main one, the click filter, and each menu choice.
 * Each test builds a fresh KabukDuzeni. Work posted to the main thread runs only when the test
 * calls isle(), which lets the tests check the state before and after the tray update.
 */
#include "app/kabuk/tepsi.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/kabuk/pencereler.hpp"
#include "app/kabuk/tepsi_simgesi.hpp"
#include "app/kabuk/test/kabuk_duzeni.hpp"

using namespace app;
using app::test::KabukDuzeni;
using masaustu::DugmeDurumu;
using masaustu::FareDugmesi;
using masaustu::MenuOgesiAyari;
using masaustu::TepsiOlayi;

namespace {

// The defaults give the "2048 × 1536, 60 Hz" part of the expected status lines.
BagliCihaz satir(std::string ad, std::uint32_t g = 2048, std::uint32_t y = 1536, std::uint32_t hz = 60) {
  BagliCihaz b;
  b.acik = std::string(64, 'a');
  b.ad = std::move(ad);
  b.genislik = g;
  b.yukseklik = y;
  b.hz = hz;
  return b;
}

}  // namespace

// The expected texts show the priority of the states: an error with a session still shows the
// session, and a new version changes only the idle tooltip. A failed restart overrides the status
// line but not the tooltip.
TEST(TepsiMetinleri, DurumSatiriVeIpucu) {
  using Liste = std::vector<BagliCihaz>;
  using Metin = std::optional<std::string>;
  const auto ipad = satir("iPad");
  const auto tab = satir("Galaxy Tab", 2560, 1600, 120);
  struct Durum {
    const char* ad;
    Liste baglilar;
    Metin hata;
    Metin yeni_surum;
    std::string durum_satiri;
    std::string ipucu;
    bool yeniden_baslatilamadi = false;
  };
  const std::vector<Durum> durumlar = {
      {"boş", {}, {}, {}, "Bağlı cihaz yok", "Ravez Oduvavi"},
      {"bir oturum", {ipad}, {}, {}, "iPad bağlı · 2048 × 1536, 60 Hz", "Ravez Oduvavi: iPad bağlı"},
      {"iki oturum", {ipad, tab}, {}, {}, "2 cihaz bağlı: iPad, Galaxy Tab", "Ravez Oduvavi: iPad, Galaxy Tab bağlı"},
      {"başlatılamadı", {}, "UDP 7180 açılamadı", {}, "Başlatılamadı: Ayarlar'a bakın", "Ravez Oduvavi"},
      {"oturum varken hata", {tab}, "UDP 7180 açılamadı", {}, "Galaxy Tab bağlı · 2560 × 1600, 120 Hz",
       "Ravez Oduvavi: Galaxy Tab bağlı"},
      {"güncelleme", {}, {}, "0.2.0", "Bağlı cihaz yok", "Ravez Oduvavi: yeni sürüm var"},
      {"oturum ve güncelleme", {ipad}, {}, "0.2.0", "iPad bağlı · 2048 × 1536, 60 Hz", "Ravez Oduvavi: iPad bağlı"},
      {"yeniden başlatılamadı", {ipad}, {}, "0.2.0", "Yeniden başlatılamadı: Ayarlar'a bakın", "Ravez Oduvavi: iPad bağlı",
       true},
  };
  for (auto& d : durumlar) {
    std::optional<BagliCihaz> bagli;
    // The first device in the list is treated as the connected one, which matches the
    // single-device rows.
    if (!d.baglilar.empty()) bagli = d.baglilar.front();
    EXPECT_EQ(durum_satiri(d.baglilar, bagli, d.hata, d.yeniden_baslatilamadi), d.durum_satiri) << d.ad;
    EXPECT_EQ(ipucu_metni(d.baglilar, bagli, d.yeni_surum), d.ipucu) << d.ad;
  }
}

TEST(Tepsi, KurulumMenuVeSimge) {
  KabukDuzeni d;
  ASSERT_TRUE(tepsi_kur(*d.kabuk, **d.sahte));
  auto t = d.sahte->platform->son_tepsi();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->id, "ana");
  EXPECT_EQ(t->ipucu, "Ravez Oduvavi");
  EXPECT_TRUE(t->sablon);
  EXPECT_FALSE(t->sol_tikta_menu);
  // The decoded embedded idle PNG must equal the idle drawing.
  EXPECT_EQ(t->simge, tepsi_simgesi_ciz(false));
  // The escaped characters spell the same menu text that tepsi_menusu writes literally.
  const std::vector<MenuOgesiAyari> menu = {
      {.id = "durum", .metin = "Bağlı cihaz yok", .etkin = false},
      {.id = "kes", .metin = "Bağlantıyı Kes", .etkin = false},
      {.ayirici = true},
      {.id = "cihaz-ekle", .metin = "Cihaz Ekle\u2026"},
      {.id = "ayarlar", .metin = "Ayarlar\u2026", .hizlandirici = "CmdOrCtrl+,"},
      {.ayirici = true},
      {.id = "cik", .metin = "Ravez Oduvavi\u2019den \u00c7\u0131k", .hizlandirici = "CmdOrCtrl+Q"},
  };
  EXPECT_EQ(t->menu, menu);
  EXPECT_TRUE(d.kabuk->tepsi_ogeleri.kopya().has_value());
}

TEST(Tepsi, DurumYayTepsiyiSayfalarlaBirlikteGunceller) {
  KabukDuzeni d;
  ASSERT_TRUE(tepsi_kur(*d.kabuk, **d.sahte));
  // The host reports one device, so the snapshot has both bagli and a one-name list.
  d.h.host->baglilar.ile([](auto& b) { b = {satir("iPad")}; });
  // Runs durum_yay off the main thread and joins it, so the tray update is queued but has not run
  // yet.
  std::thread([&] { durum_yay(*d.kabuk, **d.sahte); }).join();
  // The event is sent on the caller's thread; the tray follows on the main thread.
  auto olaylar = d.sahte->platform->olaylar();
  ASSERT_EQ(olaylar.size(), 1u);
  EXPECT_EQ(olaylar[0].first, "durum");
  EXPECT_EQ(olaylar[0].second["bagli"]["ad"], "iPad");
  // Before isle() the tray still holds its set-up tooltip, while the page event is already out.
  EXPECT_EQ(d.sahte->platform->son_tepsi()->ipucu, "Ravez Oduvavi");
  d.isle();
  auto t = d.sahte->platform->son_tepsi();
  // Entry 0 is the status line and entry 1 is the disconnect entry, which is now enabled.
  EXPECT_EQ(t->menu[0].metin, "iPad bağlı · 2048 × 1536, 60 Hz");
  EXPECT_TRUE(t->menu[1].etkin);
  EXPECT_EQ(t->simge, tepsi_simgesi_ciz(true));
  EXPECT_EQ(t->ipucu, "Ravez Oduvavi: iPad bağlı");

  d.h.host->baglilar.ile([](auto& b) { b.clear(); });
  d.h.host->guncelleme.ile([](GuncellemeDurumu& g) { g.surum = "0.2.0"; });
  // No isle() follows, so these checks rely on the update running inline on the main thread.
  durum_yay(*d.kabuk, **d.sahte);  // on the main thread: at once
  t = d.sahte->platform->son_tepsi();
  EXPECT_EQ(t->menu[0].metin, "Bağlı cihaz yok");
  EXPECT_FALSE(t->menu[1].etkin);
  EXPECT_EQ(t->simge, tepsi_simgesi_ciz(false));
  EXPECT_EQ(t->ipucu, "Ravez Oduvavi: yeni sürüm var");
}

TEST(Tepsi, DurumYayGiristeBaslatmayiSorar) {
  KabukDuzeni d;
  // No tray is set up here, so only the page event can carry the login state.
  d.sahte->oturum_acilisi->etkinlestir();
  durum_yay(*d.kabuk, **d.sahte);
  EXPECT_EQ(d.sahte->platform->olaylar().back().second["giriste_baslat"], true);
  // Without a tray (its set-up failed or has not run) the pages are still told.
  EXPECT_FALSE(d.sahte->platform->son_tepsi());
}

TEST(Tepsi, YalnizSolTikBirakilinca) {
  KabukDuzeni d;
  // The panel window must exist for tepsi_tiklandi to show it.
  ASSERT_TRUE(menu_penceresi_kur(**d.sahte));
  masaustu::SimgeDikdortgeni r{{100, 100, false}, {20, 20, false}};
  struct Durum {
    TepsiOlayi::Tur tur;
    FareDugmesi dugme;
    DugmeDurumu durum;
    bool acar;
  };
  // Every row before the last leaves the panel hidden, so the last row starts from a hidden panel
  // and can show the opening.
  for (auto& o : std::vector<Durum>{
           {TepsiOlayi::Tur::Tik, FareDugmesi::Sol, DugmeDurumu::Basili, false},
           {TepsiOlayi::Tur::Tik, FareDugmesi::Sag, DugmeDurumu::Birakildi, false},
           {TepsiOlayi::Tur::Tik, FareDugmesi::Orta, DugmeDurumu::Birakildi, false},
           {TepsiOlayi::Tur::CiftTik, FareDugmesi::Sol, DugmeDurumu::Birakildi, false},
           {TepsiOlayi::Tur::Gir, FareDugmesi::Sol, DugmeDurumu::Birakildi, false},
           {TepsiOlayi::Tur::Hareket, FareDugmesi::Sol, DugmeDurumu::Birakildi, false},
           {TepsiOlayi::Tur::Cik, FareDugmesi::Sol, DugmeDurumu::Birakildi, false},
           {TepsiOlayi::Tur::Tik, FareDugmesi::Sol, DugmeDurumu::Birakildi, true},
       }) {
    tepsi_tiklandi(*d.kabuk, **d.sahte, TepsiOlayi{o.tur, o.dugme, o.durum, r});
    EXPECT_EQ(d.pencere("menu")->gorunur, o.acar) << int(o.tur) << " " << int(o.dugme) << " " << int(o.durum);
  }
}

TEST(Tepsi, MenuSecimleri) {
  KabukDuzeni d;
  ASSERT_TRUE(tepsi_kur(*d.kabuk, **d.sahte));
  auto baglanti = std::make_shared<test::KaydedenBaglanti>();
  // A connection that records its closes, registered under key 7, gives the disconnect choice
  // something to close.
  d.h.host->baglantilar->ile([&](auto& l) { l.push_back({test::anahtar(7), baglanti}); });

  // An unknown id and a differently cased id open nothing, so id matching is exact.
  d.sahte->uygulama->menu_olayi("bilinmeyen");
  d.sahte->uygulama->menu_olayi("Ayarlar");
  d.isle();
  EXPECT_TRUE(d.pencere_etiketleri().empty());

  d.sahte->uygulama->menu_olayi("ayarlar");
  d.sahte->uygulama->menu_olayi("cihaz-ekle");
  d.isle();
  EXPECT_EQ(d.pencere_etiketleri(), (std::vector<std::string>{"ayarlar", "cihaz-ekle"}));

  auto durumlar = d.durum_sayisi();
  d.sahte->uygulama->menu_olayi("kes");
  d.isle();
  // The disconnect closes the session with code 0 and its reason.
  EXPECT_EQ(baglanti->kapanislar(), (std::vector<std::pair<std::uint64_t, std::string>>{{0, "Mac'te bağlantı kesildi"}}));
  // The menu handler sends no "durum" event itself.
  EXPECT_EQ(d.durum_sayisi(), durumlar) << "oturumların bitişi durumu kendisi yayar";

  d.sahte->uygulama->menu_olayi("cik");
  d.isle();
  auto k = d.sahte->platform->kayitlar();
  ASSERT_GE(k.size(), 2u);
  // Quitting logs "cikiyor" then "sonlandir" as the platform's last two records and ends the loop.
  EXPECT_EQ(std::vector(k.end() - 2, k.end()), (std::vector<std::string>{"cikiyor", "sonlandir"}));
  EXPECT_TRUE(d.sahte->uygulama->dongu().bitti_mi());
}
