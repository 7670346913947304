/*
 * Tests the application object against SahteUygulama, a fake whose platform records each call it
 * receives as a text line and whose posted work runs when a test calls `isle`. Two helpers build
 * configurations that turn window events and run events into strings, so a test can compare whole
 * sequences. Tests that need a running loop call `calistir` on a separate thread, which becomes
 * the main thread, while the test thread plays the other threads. The cases cover window creation
 * and focus, monitor lookup, posting to the main thread, exit and restart flows, commands,
 * broadcasts, the tray and the file dialog.
 */
#include "masaustu/uygulama.hpp"

#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "masaustu/test/sahte_uygulama.hpp"

namespace masaustu {
namespace {

using test::SahteUygulama;
using ::testing::ElementsAre;

// Hidden window settings with just a label, so nothing is shown or focused until a test asks for
// it.
PencereAyari gizli(std::string etiket) {
  PencereAyari a;
  a.etiket = std::move(etiket);
  a.gorunur = false;
  return a;
}

// The two vectors grow together, one entry per window event.
struct OlayKaydi {
  std::vector<std::string> satirlar;
  std::vector<bool> ana_iplikte;
};

UygulamaKurulumu olaylari_kaydeden(OlayKaydi& k) {
  UygulamaKurulumu u;
  // Each event becomes "label kind": destroyed, resized, focus gained or focus lost; `ana_iplikte`
  // records whether the handler ran on the main thread.
  u.pencere_olayi = [&k](Uygulama& app, const Pencere& p, const PencereOlayi& o) {
    k.ana_iplikte.push_back(app.dongu().ana_iplikte_mi());
    k.satirlar.push_back(p.etiket() + (o.tur == PencereOlayi::Tur::Yikildi ? " yikildi"
                                       : o.tur == PencereOlayi::Tur::Boyut ? " boyut"
                                       : o.odakta                          ? " odak+"
                                                                           : " odak-"));
  };
  return u;
}

TEST(UygulamaPencere, GizliOlusturulanPencereGorunmezVeOdaksizKalir) {
  SahteUygulama app;
  auto p = app->pencere_olustur(gizli("ayarlar"));
  ASSERT_TRUE(p);
  auto d = p->durum();
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->gorunur);
  EXPECT_FALSE(d->odakta);
  // Creation is the only platform call; lookup is by exact label, so the prefix "ayarla" finds
  // nothing.
  EXPECT_THAT(app.platform->kayitlar(), ElementsAre("olustur ayarlar"));
  EXPECT_EQ(app->pencere("ayarlar"), *p);
  EXPECT_EQ(app->pencere("ayarla"), std::nullopt);
}

TEST(UygulamaPencere, AyniEtiketIkinciKezOlusturulamaz) {
  SahteUygulama app;
  ASSERT_TRUE(app->pencere_olustur(gizli("menu")));
  auto ikinci = app->pencere_olustur(gizli("menu"));
  ASSERT_FALSE(ikinci);
  EXPECT_EQ(ikinci.error().mesaj, "pencere zaten var: menu");
  // An empty label is refused as well.
  EXPECT_FALSE(app->pencere_olustur(gizli("")));
}

TEST(UygulamaPencere, GorunurOlusturulanOdaklanirsaOdagiAlir) {
  OlayKaydi k;
  SahteUygulama app(olaylari_kaydeden(k));
  PencereAyari a;
  a.etiket = "ayarlar";
  ASSERT_TRUE(app->pencere_olustur(a));
  a.etiket = "menu";
  // "menu" is shown but takes no focus, so after `isle` the only event is "ayarlar odak+".
  a.odaklanir = false;
  auto menu = app->pencere_olustur(a);
  app.isle();
  EXPECT_THAT(k.satirlar, ElementsAre("ayarlar odak+"));
  EXPECT_TRUE(menu->gorunur_mu().value());
  EXPECT_FALSE(menu->durum()->odakta);
}

// An existing window brought to the front: restored, shown, focused; the window that had the focus
// loses it, and both events reach the handler on the main thread.
TEST(UygulamaPencere, VarOlanPencereGosterilipOdaklaninca) {
  OlayKaydi k;
  SahteUygulama app(olaylari_kaydeden(k));
  auto ayarlar = *app->pencere_olustur(gizli("ayarlar"));
  auto ekle = *app->pencere_olustur(gizli("cihaz-ekle"));
  ASSERT_TRUE(ekle.goster());
  ASSERT_TRUE(ekle.odakla());
  app->pencereler().kucultuldu_bildir(ayarlar.kimlik());
  EXPECT_TRUE(ayarlar.odakla());  // hidden: takes no focus
  EXPECT_TRUE(ekle.durum()->odakta);

  ASSERT_TRUE(ayarlar.kucultmeyi_kaldir());
  ASSERT_TRUE(ayarlar.goster());
  ASSERT_TRUE(ayarlar.odakla());
  auto d = *ayarlar.durum();
  EXPECT_TRUE(d.gorunur && d.odakta && !d.kucultulmus);
  EXPECT_FALSE(ekle.durum()->odakta);

  // Changes made on the main thread report at once; those of another thread wait for the loop.
  EXPECT_THAT(k.satirlar, ElementsAre("cihaz-ekle odak+", "cihaz-ekle odak-", "ayarlar odak+"));
  // A focus change from another thread records nothing until `isle` runs the posted events, which
  // then add the loss on "ayarlar" before the gain on "cihaz-ekle".
  std::thread([&] { ASSERT_TRUE(ekle.odakla()); }).join();
  EXPECT_EQ(k.satirlar.size(), 3u);
  app.isle();
  EXPECT_THAT(k.satirlar,
              ElementsAre("cihaz-ekle odak+", "cihaz-ekle odak-", "ayarlar odak+", "ayarlar odak-", "cihaz-ekle odak+"));
  EXPECT_THAT(k.ana_iplikte, ::testing::Each(true));
  // The platform also recorded the `odakla` on the minimized window, although it did not move the
  // focus.
  EXPECT_THAT(app.platform->kayitlar(),
              ElementsAre("olustur ayarlar", "olustur cihaz-ekle", "goster cihaz-ekle", "odakla cihaz-ekle",
                          "odakla ayarlar", "kucultmeyi_kaldir ayarlar", "goster ayarlar", "odakla ayarlar",
                          "odakla cihaz-ekle"));
}

TEST(UygulamaPencere, GizlenenOdakliPencereOdaginiKaybeder) {
  OlayKaydi k;
  SahteUygulama app(olaylari_kaydeden(k));
  auto menu = *app->pencere_olustur(gizli("menu"));
  ASSERT_TRUE(menu.goster());
  ASSERT_TRUE(menu.odakla());
  // Hiding the focused window adds "menu odak-" once `isle` runs.
  ASSERT_TRUE(menu.gizle());
  app.isle();
  EXPECT_THAT(k.satirlar, ElementsAre("menu odak+", "menu odak-"));
  EXPECT_FALSE(menu.gorunur_mu().value());
}

// The page ends while its window is shown (the user closed it): the window is destroyed and the
// handler hears of it; a page that ends while its window is hidden was closed by us.
TEST(UygulamaPencere, SayfasiBitenGorunurPencereYikilir) {
  OlayKaydi k;
  SahteUygulama app(olaylari_kaydeden(k));
  auto menu = *app->pencere_olustur(gizli("menu"));
  auto ekle = *app->pencere_olustur(gizli("cihaz-ekle"));
  // "menu" ends while hidden: no event, and its handle still answers below. "cihaz-ekle" ends
  // while shown: it is destroyed, leaves the registry, and its handle then fails with "pencere
  // kapandı".
  app->pencereler().bitti_bildir(menu.kimlik());
  ASSERT_TRUE(ekle.goster());
  app->pencereler().bitti_bildir(ekle.kimlik());
  app.isle();
  EXPECT_THAT(k.satirlar, ElementsAre("cihaz-ekle yikildi"));
  EXPECT_EQ(app->pencere("cihaz-ekle"), std::nullopt);
  auto r = ekle.goster();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "pencere kapandı");
  EXPECT_TRUE(menu.gorunur_mu());

  // A new window with the same label is another window.
  auto yeni = *app->pencere_olustur(gizli("cihaz-ekle"));
  EXPECT_NE(yeni.kimlik(), ekle.kimlik());
}

TEST(UygulamaPencere, KonumBoyutVeOlcek) {
  SahteUygulama app;
  auto menu = *app->pencere_olustur(gizli("menu"));
  // With scale 1.5 a logical 380x600 becomes an outer physical size of 570x900 (380 × 1.5, 600 ×
  // 1.5); the platform records the logical values, and the refused zero width is not recorded.
  app->pencereler().olcek_bildir(menu.kimlik(), 1.5);
  ASSERT_TRUE(menu.boyut_ayarla({380, 600}));
  ASSERT_TRUE(menu.konum_ayarla({-10, 20}));
  EXPECT_EQ(menu.dis_boyut().value(), (FizikselBoyut{570, 900}));
  EXPECT_EQ(menu.olcek().value(), 1.5);
  EXPECT_FALSE(menu.boyut_ayarla({0, 600}));
  EXPECT_THAT(app.platform->kayitlar(), ElementsAre("olustur menu", "boyut_ayarla menu 380x600", "konum_ayarla menu -10,20"));
}

TEST(UygulamaMonitor, NoktayiIcerenEkranBulunur) {
  SahteUygulama app;
  // Each monitor is given as its full area, its work area and its scale; lookup uses the full
  // area.
  Monitor a{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0};
  Monitor b{{1920, 0, 2560, 1440}, {1920, 0, 2560, 1400}, 2.0};
  app.platform->monitor_ekle(a);
  app.platform->monitor_ekle(b);
  // The right and bottom edges are exclusive: y 1079 is inside a, x 1920 belongs to b, and y 1440
  // is below b.
  EXPECT_EQ(app->monitor_bul(100, 1079), a);
  EXPECT_EQ(app->monitor_bul(1920, 5), b);
  EXPECT_EQ(app->monitor_bul(-1, 5), std::nullopt);
  EXPECT_EQ(app->monitor_bul(100, 1440), std::nullopt);
}

TEST(UygulamaAnaIplik, AnaIpliktekiIsHemenDigerleriSiraylaCalisir) {
  SahteUygulama app;
  std::vector<int> sira;
  // The test thread is the main thread here, so the work runs inline.
  ASSERT_TRUE(app->ana_iplikte([&] { sira.push_back(1); }));
  EXPECT_THAT(sira, ElementsAre(1));  // inline
  std::thread([&] {
    ASSERT_TRUE(app->ana_iplikte([&] { sira.push_back(2); }));
    // Work from another thread waits for `isle`; the call nested inside posted work runs inline,
    // which places 4 between 3 and 5.
    ASSERT_TRUE(app->ana_iplikte([&] {
      sira.push_back(3);
      // Posted from work that already runs on the main thread: inline again.
      ASSERT_TRUE(app->ana_iplikte([&] { sira.push_back(4); }));
      sira.push_back(5);
    }));
  }).join();
  EXPECT_THAT(sira, ElementsAre(1));
  app.isle();
  EXPECT_THAT(sira, ElementsAre(1, 2, 3, 4, 5));
}

struct CalismaKaydi {
  std::vector<std::string> olaylar;
  // By default an exit without a code is prevented.
  bool engelle = true;
};

UygulamaKurulumu calisma_kaydeden(CalismaKaydi& k) {
  UygulamaKurulumu u;
  // Each run event becomes one line; an exit request without a code is prevented when `engelle` is
  // set.
  u.calisma_olayi = [&k](Uygulama&, CalismaOlayi& o) {
    if (auto* c = std::get_if<CikisIstegi>(&o)) {
      k.olaylar.push_back(c->kod ? "cikis " + std::to_string(*c->kod) : "cikis kodsuz");
      if (!c->kod && k.engelle) c->engelle();
    } else if (auto* y = std::get_if<YenidenBaslamadi>(&o)) {
      std::string satir = "yeniden baslamadi: " + y->hata.mesaj;
      for (auto& p : y->pencereler) satir += " " + p;
      k.olaylar.push_back(satir);
    } else if (auto* c = std::get_if<Cikiyor>(&o)) {
      k.olaylar.push_back(c->yeniden_baslatma ? "cikiyor yeniden" : "cikiyor");
    } else {
      // `std::get` throws unless the remaining alternative is Kapandi, so an unhandled new
      // alternative fails the test here.
      std::get<Kapandi>(o);
      k.olaylar.push_back("kapandi");
    }
  };
  return u;
}

// Closing the last window asks for an exit without a code, which the handler prevents; an exit with
// a code ends the loop after the exiting hook, and every page is told to close.
TEST(UygulamaCikis, KodsuzCikisEngellenirKodluCikisBiter) {
  CalismaKaydi k;
  SahteUygulama app(calisma_kaydeden(k));
  std::optional<ortak::Sonuc<int>> kod;
  // This thread runs the loop and becomes the main thread; the test thread plays the others.
  std::thread ana([&] { kod = app->calistir(); });
  auto p = app->pencere_olustur(gizli("ayarlar"));
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->goster());
  // Ending the only shown window asks for an exit without a code, which the handler prevents.
  app->pencereler().bitti_bildir(p->kimlik());
  // The loop is still running: work posted now is done.
  std::promise<void> calisti;
  // The round trip through the promise shows the loop still takes work after the prevented exit.
  ASSERT_TRUE(app->ana_iplikte([&] { calisti.set_value(); }));
  calisti.get_future().wait();
  EXPECT_FALSE(app->dongu().bitti_mi());

  app->cik(7);
  ana.join();
  ASSERT_TRUE(kod && *kod);
  EXPECT_EQ(**kod, 7);
  EXPECT_THAT(k.olaylar, ElementsAre("cikis kodsuz", "cikis 7", "cikiyor", "kapandi"));
  EXPECT_THAT(app.platform->kayitlar(), testing::IsSupersetOf({"cikiyor", "sonlandir"}));
  EXPECT_EQ(app.yeniden_baslatmalar(), 0);
  // Once the loop has ended, posting fails.
  EXPECT_FALSE(app->ana_iplikte([] {}));
}

TEST(UygulamaCikis, EngellenmeyenKodsuzCikisSifirlaBiter) {
  CalismaKaydi k;
  k.engelle = false;
  SahteUygulama app(calisma_kaydeden(k));
  auto p = *app->pencere_olustur(gizli("ayarlar"));
  // The close happens before the loop starts; its exit request is not prevented, so `calistir`
  // returns 0 and the hooks run once.
  ASSERT_TRUE(p.kapat());
  std::optional<ortak::Sonuc<int>> kod;
  std::thread ana([&] { kod = app->calistir(); });
  ana.join();
  EXPECT_EQ(kod->value(), 0);
  EXPECT_THAT(k.olaylar, ElementsAre("cikis kodsuz", "cikiyor", "kapandi"));
}

// The pages are told to close; on an exit the platform then ends for good (what it started ends,
// what it made goes) and only after that does the handler hear that nothing of the windows is left,
// so that what it lets go of there is no longer the platform's. A restart replaces the process
// after the pages were told to close.
TEST(UygulamaCikis, PlatformBitinceKapandiGelir) {
  struct Durum {
    const char* ad;
    std::function<void(Uygulama&)> bitir;
    std::vector<std::string> olaylar;
  } durumlar[] = {
      {"exit", [](Uygulama& u) { u.cik(0); }, {"cikis 0", "cikiyor", "platform cikiyor", "platform sonlandir", "kapandi"}},
      {"restart", [](Uygulama& u) { u.yeniden_baslat(); }, {"cikiyor yeniden", "platform cikiyor"}},
  };
  for (auto& d : durumlar) {
    CalismaKaydi k;
    SahteUygulama app(calisma_kaydeden(k));
    // Platform calls are added to the same list as the handler's lines, so their order relative to
    // each other is checked.
    app.platform->kaydedilince([&](const std::string& s) {
      if (s == "cikiyor" || s == "sonlandir") k.olaylar.push_back("platform " + s);
    });
    d.bitir(*app);
    app.isle();
    EXPECT_TRUE(app->dongu().bitti_mi()) << d.ad;
    EXPECT_EQ(k.olaylar, d.olaylar) << d.ad;
  }
}

TEST(UygulamaCikis, YenidenBaslatmaCikisKancasindanSonraSureciDegistirir) {
  CalismaKaydi k;
  SahteUygulama app(calisma_kaydeden(k));
  std::optional<ortak::Sonuc<int>> kod;
  std::thread ana([&] { kod = app->calistir(); });
  // The fake's replacement succeeds and is counted; the loop ends with a success and only the
  // restart's exiting hook.
  app->yeniden_baslat();
  ana.join();
  EXPECT_TRUE(kod && *kod);
  EXPECT_THAT(k.olaylar, ElementsAre("cikiyor yeniden"));
  EXPECT_EQ(app.yeniden_baslatmalar(), 1);
}

// A replacement that fails is reported while the loop still runs, with the windows there were
// before the pages were told to close; the program goes on until a later exit. Without a handler
// for the failure the loop ends with it.
TEST(UygulamaCikis, OlmayanYenidenBaslatmaDonguyuSurdurur) {
  CalismaKaydi k;
  SahteUygulama app(calisma_kaydeden(k));
  ASSERT_TRUE(app->pencere_olustur(gizli("menu")));
  ASSERT_TRUE(app->pencere_olustur(gizli("ayarlar")));
  // The failure carries the windows in creation order, reaches the callback, and leaves the loop
  // running until `cik(3)` performs a full exit.
  app.yeniden_baslatma_hatasi("program yeniden başlatılamadı: Permission denied");
  std::optional<ortak::Sonuc<int>> kod;
  std::promise<ortak::Sonuc<>> hata;
  std::thread ana([&] { kod = app->calistir(); });
  app->yeniden_baslat([&](ortak::Sonuc<> s) { hata.set_value(std::move(s)); });
  auto gelecek = hata.get_future();
  ASSERT_EQ(gelecek.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(gelecek.get().error().mesaj, "program yeniden başlatılamadı: Permission denied");
  EXPECT_TRUE(app->ana_iplikte([] {})) << "the loop goes on";
  app->cik(3);
  ana.join();
  EXPECT_EQ(kod->value(), 3);
  EXPECT_THAT(k.olaylar,
              ElementsAre("cikiyor yeniden", "yeniden baslamadi: program yeniden başlatılamadı: Permission denied menu ayarlar",
                          "cikis 3", "cikiyor", "kapandi"));

  // Without a callback the failure ends the loop and `calistir` returns it; a restart asked for
  // after that is answered at once, on the calling thread.
  SahteUygulama ikinci;
  ikinci.yeniden_baslatma_hatasi("olmadı");
  std::thread ana2([&] { kod = ikinci->calistir(); });
  ikinci->yeniden_baslat();
  ana2.join();
  ASSERT_FALSE(*kod);
  EXPECT_EQ(kod->error().mesaj, "olmadı");
  std::optional<ortak::Sonuc<>> sonra;
  ikinci->yeniden_baslat([&](ortak::Sonuc<> s) { sonra = s; });
  ASSERT_TRUE(sonra) << "after the loop the failure is told at once";
  EXPECT_FALSE(*sonra);
}

TEST(UygulamaCikis, HazirlamaHatasiDonguyuBaslatmaz) {
  UygulamaKurulumu u;
  u.hazirla = [](Uygulama&) -> ortak::Sonuc<> { return ortak::hata("tepsi kurulamadı"); };
  SahteUygulama app(std::move(u));
  // Called on the test thread: the error of `hazirla` comes back without the loop ever running.
  auto r = app->calistir();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "tepsi kurulamadı");
}

TEST(UygulamaKomut, IsleyiciYanitlarBilinmeyenVeYanitsizKomutlarHataAlir) {
  UygulamaKurulumu u;
  u.komutlar = [](Cagri& c) {
    if (c.komut == "yankila") {
      // The answer comes from a detached thread; "uye" counts the parsed object's members, and the
      // expected 2 for a duplicated key "a" shows both entries are kept.
      std::thread([c = std::move(c)]() mutable {
        auto* acik = c.args.al<ortak::json::Deger::Nesne>();
        c.yanit(JsonDeger{{"pencere", c.pencere}, {"uye", acik ? acik->size() : 0}});
      }).detach();
      return true;
    }
    if (c.komut == "unut") {
      // The call is moved into a local that goes out of scope unanswered; the framework then
      // answers "komut yanıtlanmadı".
      Cagri birakilan = std::move(c);  // dropped without an answer
      return true;
    }
    if (c.komut == "hata") {
      c.yanit(ortak::hata("geçersiz cihaz anahtarı"));
      return true;
    }
    // False marks an unknown command, answered by the framework; matching is case-sensitive, as
    // "Yankila" shows.
    return false;
  };
  SahteUygulama app(std::move(u));
  EXPECT_EQ(app.komut("menu", "yankila", R"({"a":1,"a":2})").value(), (JsonDeger{{"pencere", "menu"}, {"uye", 2}}));
  EXPECT_EQ(app.komut("menu", "hata").error().mesaj, "geçersiz cihaz anahtarı");
  EXPECT_EQ(app.komut("menu", "unut").error().mesaj, "komut yanıtlanmadı");
  EXPECT_EQ(app.komut("menu", "Yankila").error().mesaj, "bilinmeyen komut: Yankila");
}

TEST(UygulamaYay, OlayHerPencereyeGider) {
  SahteUygulama app;
  app->yay("durum", JsonDeger{{"ad", "Masa"}});
  app->yay("menu-acildi", nullptr);
  // A null payload is broadcast and recorded as "null".
  EXPECT_THAT(app.platform->kayitlar(), ElementsAre(R"(yay durum {"ad":"Masa"})", "yay menu-acildi null"));
}

TEST(UygulamaTepsi, MenuVeSimgeDegisiklikleriVeTiklamalar) {
  SahteUygulama app;
  // Each item is an id, a text, whether it is enabled and an optional accelerator, or a separator;
  // a menu with duplicate ids is refused below.
  auto menu = Menu::yeni({{"durum", "Bağlı cihaz yok", false},
                          {"kes", "Bağlantıyı Kes", false},
                          {.ayirici = true},
                          {"cik", "Ravez Oduvavi’den Çık", true, "CmdOrCtrl+Q"}});
  ASSERT_TRUE(menu);
  EXPECT_FALSE(Menu::yeni({{"a", "1"}, {"a", "2"}}));
  std::vector<std::string> olaylar;
  TepsiAyari t;
  t.id = "ana";
  t.ipucu = "Ravez Oduvavi";
  t.menu = *menu;
  t.sol_tikta_menu = false;
  t.menu_secildi = [&](Uygulama&, const std::string& id) { olaylar.push_back("menu " + id); };
  t.tiklandi = [&](Uygulama&, const TepsiOlayi& o) {
    olaylar.push_back(o.durum == DugmeDurumu::Birakildi ? "birakildi" : "basili");
    EXPECT_EQ(o.dikdortgen.konum, (Olcu{10, 1050, false}));
  };
  auto tepsi = app->tepsi_olustur(t);
  ASSERT_TRUE(tepsi);
  // A second tray is refused while the first exists.
  EXPECT_FALSE(app->tepsi_olustur(t));
  ASSERT_TRUE(app->tepsi("ana"));
  ASSERT_TRUE(tepsi->oge("kes"));
  EXPECT_FALSE(tepsi->oge("yok"));
  ASSERT_TRUE(tepsi->oge("kes")->etkin_ayarla(true));
  ASSERT_TRUE(tepsi->oge("durum")->metin_ayarla("Tablet bağlı · 2732 × 2048, 120 Hz"));
  tepsi->ipucu_ayarla("Ravez Oduvavi: Tablet bağlı");
  tepsi->simge_ayarla(Simge{1, 1, {255, 255, 255, 255}});
  // Changes made through the tray handle reach the platform; `son_tepsi` is the last state it
  // received.
  auto d = app.platform->son_tepsi();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->ipucu, "Ravez Oduvavi: Tablet bağlı");
  EXPECT_EQ(d->menu[0].metin, "Tablet bağlı · 2732 × 2048, 120 Hz");
  EXPECT_TRUE(d->menu[1].etkin);
  EXPECT_EQ(d->simge.genislik, 1u);
  EXPECT_FALSE(d->sol_tikta_menu);

  // The clicks and the menu selection are posted; their handlers run at `isle`, in the order
  // received.
  app->tepsi_olayi({TepsiOlayi::Tur::Tik, FareDugmesi::Sol, DugmeDurumu::Basili, {{10, 1050}, {24, 24}}});
  app->tepsi_olayi({TepsiOlayi::Tur::Tik, FareDugmesi::Sol, DugmeDurumu::Birakildi, {{10, 1050}, {24, 24}}});
  app->menu_olayi("cik");
  // Either nothing has run yet, or it ran inline because the test thread is the main thread.
  EXPECT_TRUE(olaylar.empty() || app->dongu().ana_iplikte_mi());
  app.isle();
  EXPECT_THAT(olaylar, ElementsAre("basili", "birakildi", "menu cik"));
}

TEST(UygulamaDosyaSecimi, SeciciYanitiCagiranaUlasir) {
  SahteUygulama app;
  std::vector<DosyaSecimi> sonuclar;
  app->dosyalari_sec("Tablete gönderilecek dosyalar", [&](DosyaSecimi s) { sonuclar.push_back(std::move(s)); });
  app->dosyalari_sec("Tablete gönderilecek dosyalar", [&](DosyaSecimi s) { sonuclar.push_back(std::move(s)); });
  EXPECT_TRUE(sonuclar.empty());
  // Two requests wait; `yanitla` answers the older first, and a third answer finds no request left
  // and fails.
  ASSERT_TRUE(app.dosya_secici->yanitla(std::vector<std::filesystem::path>{"/a b.txt", "/c"}));
  ASSERT_TRUE(app.dosya_secici->yanitla(std::nullopt));
  EXPECT_FALSE(app.dosya_secici->yanitla(std::nullopt));
  ASSERT_EQ(sonuclar.size(), 2u);
  EXPECT_EQ(sonuclar[0], (std::vector<std::filesystem::path>{"/a b.txt", "/c"}));
  EXPECT_EQ(sonuclar[1], std::nullopt);
  EXPECT_THAT(app.dosya_secici->basliklar(), ElementsAre("Tablete gönderilecek dosyalar", "Tablete gönderilecek dosyalar"));
}

}  // namespace
}  // namespace masaustu
