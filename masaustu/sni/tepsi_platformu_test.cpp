// The tray on a private session bus (Debian's dbus-daemon) against a desktop side written with
// Python's D-Bus bindings (test/test_masasi.py): registration, properties, change signals, the menu,
// clicks, and the watcher coming and going.
#include "masaustu/sni/tepsi_platformu.hpp"

#include <sys/socket.h>
#include <sys/un.h>

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "masaustu/sni/ileti.hpp"
#include "masaustu/test/ozel_veri_yolu.hpp"
#include "masaustu/test/sahte_uygulama.hpp"
#include "masaustu/test/tepsi_menusu.hpp"
#include "masaustu/test/test_masasi.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace masaustu::sni {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

using test::yedi_oge;

// 2 x 1: an opaque red pixel and a half-transparent white one.
Simge bos_simge() { return Simge{2, 1, {0xff, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x80}}; }
// A 1 x 2 icon with as many bytes as `bos_simge` but different dimensions and content, used as the
// changed icon.
Simge dolu_simge() { return Simge{1, 2, {0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0x30, 0x40}}; }

// Records each request instead of drawing a menu, and keeps the last selection callback for the
// test to call. The mutex is needed because `goster` runs on the bus thread while the test reads
// from its own.
class KayitliMenuGosterici final : public MenuGosterici {
 public:
  void goster(std::vector<MenuOgesiAyari> ogeler, std::int32_t x, std::int32_t y,
              std::function<void(std::string)> secildi) override {
    std::lock_guard k(kilit);
    istekler.push_back({std::move(ogeler), x, y});
    secim = std::move(secildi);
  }
  struct Istek {
    std::vector<MenuOgesiAyari> ogeler;
    std::int32_t x, y;
  };
  std::mutex kilit;
  std::vector<Istek> istekler;
  std::function<void(std::string)> secim;
};

// `yol` is declared before `masa`, so the private bus exists before the desktop side connects to
// its address.
class SniTepsisi : public ::testing::Test {
 protected:
  // Wraps the fake application's platform in a TepsiPlatformu aimed at `adres`; calling it again
  // replaces, and so destroys, the previous application.
  void uygulama_kur(std::optional<std::string> adres) {
    app = std::make_unique<test::SahteUygulama>(UygulamaKurulumu{}, [adres, g = gosterici](std::unique_ptr<Platform> p) {
      return std::make_unique<TepsiPlatformu>(std::move(p), Ayar{.adres = adres}, g);
    });
  }

  // Both callbacks record whether they ran on the main thread; `ana_iplikte` collects these for
  // the check at the end of the menu test.
  Tepsi tepsi_kur() {
    TepsiAyari a;
    a.id = "ana";
    a.simge = bos_simge();
    a.ipucu = "Ravez Oduvavi";
    a.menu = *Menu::yeni(yedi_oge());
    a.sol_tikta_menu = false;
    a.menu_secildi = [this](Uygulama& u, const std::string& id) {
      ana_iplikte.push_back(u.dongu().ana_iplikte_mi());
      secimler.push_back(id);
    };
    a.tiklandi = [this](Uygulama& u, const TepsiOlayi& o) {
      ana_iplikte.push_back(u.dongu().ana_iplikte_mi());
      olaylar.push_back(o);
    };
    return *(*app)->tepsi_olustur(std::move(a));
  }

  // Runs the main thread's work until `kosul` holds; false after ten seconds.
  template <class F>
  bool isle_ki(F kosul) {
    // 1000 rounds of 10 ms give the ten seconds.
    for (int i = 0; i < 1000; ++i) {
      app->isle();
      if (kosul()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // When the desktop side answered with an error the test fails and null is returned.
  json cevap(json k) {
    auto c = masa->komut(std::move(k));
    EXPECT_TRUE(c.contains("cevap")) << c.dump();
    return c.value("cevap", json());
  }

  test::OzelVeriYolu yol;
  std::unique_ptr<test::TestMasasi> masa = std::make_unique<test::TestMasasi>(yol.adres());
  std::shared_ptr<KayitliMenuGosterici> gosterici = std::make_shared<KayitliMenuGosterici>();
  std::unique_ptr<test::SahteUygulama> app;
  std::vector<std::string> secimler;
  std::vector<TepsiOlayi> olaylar;
  std::vector<bool> ana_iplikte;
};

TEST_F(SniTepsisi, OgeKaydolurOzellikleriSimgeIpucuVeDurumuTasir) {
  uygulama_kur(yol.adres());
  tepsi_kur();
  auto kayit = masa->kayit();
  ASSERT_FALSE(kayit.is_null());
  EXPECT_THAT(kayit["servis"].get<std::string>(), ::testing::StartsWith("org.kde.StatusNotifierItem-"));
  EXPECT_EQ(kayit["sahip"], kayit["gonderen"]);  // the name is the item's own connection's

  auto o = cevap({{"komut", "ozellikler"}});
  // ARGB32 in network byte order: alpha first, then red, green, blue.
  EXPECT_EQ(o["IconPixmap"], json::parse(R"([[2, 1, "ffff000080ffffff"]])"));
  EXPECT_EQ(o["ToolTip"], json::parse(R"(["", [], "Ravez Oduvavi", ""])"));
  EXPECT_EQ(o["Status"], "Active");
  EXPECT_EQ(o["Category"], "ApplicationStatus");
  EXPECT_EQ(o["Id"], "tr.ravez.oduvavi");
  EXPECT_EQ(o["Title"], "Ravez Oduvavi");
  EXPECT_EQ(o["Menu"], "/MenuBar");
  EXPECT_EQ(o["ItemIsMenu"], false);

  auto m = cevap({{"komut", "menu"}});
  auto& kok = m["duzen"];
  // The root has id 0 and its seven children get ids 1 to 7 in menu order.
  EXPECT_EQ(kok[0], 0);
  EXPECT_EQ(kok[1], json({{"children-display", "submenu"}}));
  ASSERT_EQ(kok[2].size(), 7u);
  EXPECT_EQ(kok[2][0], json::parse(R"([1, {"label": "Bağlı cihaz yok", "enabled": false}, []])"));
  EXPECT_EQ(kok[2][1], json::parse(R"([2, {"label": "Bağlantıyı Kes", "enabled": false}, []])"));
  EXPECT_EQ(kok[2][2], json::parse(R"([3, {"type": "separator"}, []])"));
  EXPECT_EQ(kok[2][4], json::parse(R"([5, {"label": "Ayarlar…", "enabled": true, "shortcut": [["Control", "comma"]]}, []])"));
  EXPECT_EQ(kok[2][6][1]["label"], "Ravez Oduvavi’den Çık");

  // Asked for some properties, some items, one property.
  m = cevap({{"komut", "menu"}, {"ust", 0}, {"derinlik", 0}, {"adlar", {"label"}}});
  EXPECT_EQ(m["duzen"], json::parse(R"([0, {}, []])"));
  // The unknown id 99 is left out of the group result rather than failing the call.
  EXPECT_EQ(cevap({{"komut", "grup"}, {"idler", {4, 99}}, {"adlar", {"label"}}}),
            json::parse(R"([[4, {"label": "Cihaz Ekle…"}]])"));
  EXPECT_EQ(cevap({{"komut", "ozellik"}, {"id", 2}, {"ad", "enabled"}}), false);
  // An unknown id in a single-property read fails with InvalidArgs.
  EXPECT_EQ(masa->komut({{"komut", "ozellik"}, {"id", 42}, {"ad", "label"}})["hata"],
            "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(cevap({{"komut", "menu_ozellikleri"}}),
            json::parse(R"({"Version": 3, "TextDirection": "ltr", "Status": "normal", "IconThemePath": []})"));
}

TEST_F(SniTepsisi, DegisikliklerSinyalleVeYeniDegerlerleGider) {
  uygulama_kur(yol.adres());
  auto tepsi = tepsi_kur();
  ASSERT_FALSE(masa->kayit().is_null());

  tepsi.simge_ayarla(dolu_simge());
  ASSERT_FALSE(masa->sinyal("NewIcon").is_null());
  // The dimensions now read 1 x 2, the changed icon's.
  EXPECT_EQ(cevap({{"komut", "ozellikler"}})["IconPixmap"], json::parse(R"([[1, 2, "0401020340102030"]])"));

  tepsi.ipucu_ayarla("Ravez Oduvavi: Tab_1 bağlı");
  ASSERT_FALSE(masa->sinyal("NewToolTip").is_null());
  EXPECT_EQ(cevap({{"komut", "ozellikler"}})["ToolTip"][2], "Ravez Oduvavi: Tab_1 bağlı");

  // The same value again says nothing; only what changed is sent.
  tepsi.ipucu_ayarla("Ravez Oduvavi: Tab_1 bağlı");
  ASSERT_TRUE(tepsi.oge("durum")->metin_ayarla("Tab_1 bağlı · 1920 × 1080, 60 Hz"));
  auto s = masa->sinyal("ItemsPropertiesUpdated");
  ASSERT_FALSE(s.is_null());
  // The expected label has the underscore doubled, because dbusmenu treats a single underscore as
  // an access-key marker. The second list, removed properties, is empty.
  EXPECT_EQ(s["args"], json::parse(R"([[[1, {"label": "Tab__1 bağlı · 1920 × 1080, 60 Hz"}]], []])"));
  ASSERT_TRUE(tepsi.oge("kes")->etkin_ayarla(true));
  s = masa->sinyal("ItemsPropertiesUpdated");
  EXPECT_EQ(s["args"], json::parse(R"([[[2, {"enabled": true}]], []])"));
  masa->unut();
  EXPECT_EQ(cevap({{"komut", "ozellik"}, {"id", 2}, {"ad", "enabled"}}), true);
  EXPECT_EQ(cevap({{"komut", "ozellik"}, {"id", 1}, {"ad", "label"}}), "Tab__1 bağlı · 1920 × 1080, 60 Hz");
  // No tooltip signal came for the repeated text.
  EXPECT_TRUE(masa->sinyal("NewToolTip", std::chrono::milliseconds(200)).is_null());
}

TEST_F(SniTepsisi, MenuTiklamasiEtkinOgeyiAnaIplikteSecer) {
  uygulama_kur(yol.adres());
  auto tepsi = tepsi_kur();
  ASSERT_FALSE(masa->kayit().is_null());

  // Every known id is answered, even disabled ones; 8 is past the seven entries and fails.
  for (int id : {2, 1, 3, 5, 7}) EXPECT_TRUE(masa->komut({{"komut", "olay"}, {"id", id}}).contains("cevap")) << id;
  EXPECT_TRUE(masa->komut({{"komut", "olay"}, {"id", 4}, {"ad", "hovered"}}).contains("cevap"));
  EXPECT_EQ(masa->komut({{"komut", "olay"}, {"id", 8}})["hata"], "org.freedesktop.DBus.Error.InvalidArgs");
  // Disabled entries (1, 2) and the separator (3) take no click; a hover is no choice.
  ASSERT_TRUE(isle_ki([&] { return secimler.size() >= 2; }));
  EXPECT_THAT(secimler, ElementsAre("ayarlar", "cik"));

  ASSERT_TRUE(tepsi.oge("kes")->etkin_ayarla(true));
  ASSERT_FALSE(masa->sinyal("ItemsPropertiesUpdated").is_null());
  // The group call returns the ids it could not handle: 77 is unknown, while 2, now enabled, and 4
  // become choices.
  EXPECT_EQ(cevap({{"komut", "olay_grubu"}, {"idler", {2, 77, 4}}}), json::array({77}));
  ASSERT_TRUE(isle_ki([&] { return secimler.size() >= 4; }));
  EXPECT_THAT(secimler, ElementsAre("ayarlar", "cik", "kes", "cihaz-ekle"));
  // The first list names items needing an update (none); the second names unknown ids, here 9.
  EXPECT_EQ(cevap({{"komut", "gosterilecek"}, {"idler", {0, 4, 9}}}), json::parse("[[], [9]]"));
  // Every callback ran on the main thread, although the bus thread received the calls.
  EXPECT_THAT(ana_iplikte, ::testing::Each(true));
}

TEST_F(SniTepsisi, EtkinlestirmeNoktaninEtrafindaKareVerirBaglamMenusuMenuyuGosterir) {
  uygulama_kur(yol.adres());
  tepsi_kur();
  ASSERT_FALSE(masa->kayit().is_null());

  EXPECT_TRUE(masa->komut({{"komut", "etkinlestir"}, {"x", 1900}, {"y", 10}}).contains("cevap"));
  EXPECT_TRUE(masa->komut({{"komut", "ikincil"}, {"x", 5}, {"y", 6}}).contains("cevap"));
  EXPECT_TRUE(masa->komut({{"komut", "kaydir"}, {"adim", 1}, {"yon", "vertical"}}).contains("cevap"));
  EXPECT_TRUE(masa->komut({{"komut", "baglam"}, {"x", 700}, {"y", 1070}}).contains("cevap"));
  // Scroll yields no event, so four calls give three events.
  ASSERT_TRUE(isle_ki([&] { return olaylar.size() >= 3; }));
  ASSERT_EQ(olaylar.size(), 3u);
  EXPECT_EQ(olaylar[0], tik_olayi(FareDugmesi::Sol, 1900, 10, 24));
  EXPECT_EQ(olaylar[0].dikdortgen, (SimgeDikdortgeni{{1888, -2, false}, {24, 24, false}}));
  EXPECT_EQ(olaylar[0].tur, TepsiOlayi::Tur::Tik);
  EXPECT_EQ(olaylar[0].durum, DugmeDurumu::Birakildi);
  EXPECT_EQ(olaylar[1].dugme, FareDugmesi::Orta);
  EXPECT_EQ(olaylar[2].dugme, FareDugmesi::Sag);

  // The program shows the menu itself, as it is now; the choice comes back as a menu selection.
  std::function<void(std::string)> sec;
  {
    std::lock_guard k(gosterici->kilit);
    ASSERT_EQ(gosterici->istekler.size(), 1u);
    EXPECT_EQ(gosterici->istekler[0].ogeler, yedi_oge());
    EXPECT_EQ(gosterici->istekler[0].x, 700);
    EXPECT_EQ(gosterici->istekler[0].y, 1070);
    sec = gosterici->secim;
  }
  // The choice is made from another thread, as a real menu would make it.
  std::thread([sec] { sec("cihaz-ekle"); }).join();
  ASSERT_TRUE(isle_ki([&] { return !secimler.empty(); }));
  EXPECT_THAT(secimler, ElementsAre("cihaz-ekle"));
  // Once the application is gone, a late choice reaches nothing.
  app.reset();
  sec("cik");
}

TEST_F(SniTepsisi, IzleyiciSonradanGelirseVeYenidenBaslarsaOgeKaydolur) {
  // No watcher exists at first; the item still takes its name and registers when one arrives.
  masa.reset();
  uygulama_kur(yol.adres());
  auto tepsi = tepsi_kur();
  tepsi.ipucu_ayarla("bekleyen ipucu");

  masa = std::make_unique<test::TestMasasi>(yol.adres());
  auto ilk = masa->kayit();
  ASSERT_FALSE(ilk.is_null());
  EXPECT_EQ(cevap({{"komut", "ozellikler"}})["ToolTip"][2], "bekleyen ipucu");

  // The panel restarts: its watcher goes and a new one comes.
  masa.reset();
  masa = std::make_unique<test::TestMasasi>(yol.adres());
  auto ikinci = masa->kayit();
  ASSERT_FALSE(ikinci.is_null());
  // The name is fixed per item, so the new watcher gets the same service.
  EXPECT_EQ(ikinci["servis"], ilk["servis"]);
  EXPECT_EQ(cevap({{"komut", "ozellikler"}})["ToolTip"][2], "bekleyen ipucu");
}

TEST_F(SniTepsisi, TepsiKurulmadanOgeKaydolmaz) {
  uygulama_kur(yol.adres());
  // Without a tray, `goster` is never called, so no name is requested and nothing registers within
  // 300 ms.
  EXPECT_TRUE(masa->kayit(std::chrono::milliseconds(300)).is_null());
  tepsi_kur();
  EXPECT_FALSE(masa->kayit().is_null());
}

TEST_F(SniTepsisi, OgeProgramlaGider) {
  uygulama_kur(yol.adres());
  tepsi_kur();
  auto kayit = masa->kayit();
  ASSERT_FALSE(kayit.is_null());
  app.reset();
  // Destroying the application closes the item's connection, and the desktop side reports that its
  // service went away.
  auto gitti = masa->bekle([](const json& r) { return r.value("olay", "") == "gitti"; });
  ASSERT_FALSE(gitti.is_null());
  EXPECT_EQ(gitti["servis"], kayit["servis"]);
}

// Without a bus, or when it goes, the tray is the framework's model as before: nothing fails.
TEST_F(SniTepsisi, VeriYoluYoksaYaDaGiderseModelKalir) {
  ortak::test::GeciciKlasor k;
  // A socket path that does not exist, so the connection fails; the model must still update.
  uygulama_kur("unix:path=" + (k.yol() / "yok").string());
  auto tepsi = tepsi_kur();
  tepsi.ipucu_ayarla("yalnız model");
  EXPECT_EQ(app->platform->son_tepsi()->ipucu, "yalnız model");
  EXPECT_EQ(tepsi.durum().ipucu, "yalnız model");

  uygulama_kur(yol.adres());
  tepsi = tepsi_kur();
  ASSERT_FALSE(masa->kayit().is_null());
  // The bus stops mid-run; the changes that follow must still reach the model.
  yol.durdur();
  tepsi.simge_ayarla(dolu_simge());
  ASSERT_TRUE(tepsi.oge("kes")->etkin_ayarla(true));
  EXPECT_EQ(app->platform->son_tepsi()->simge, dolu_simge());
  EXPECT_TRUE(app->platform->son_tepsi()->menu[1].etkin);
}

// A bus that takes the connection but never answers holds neither the tray's callers nor the end.
TEST_F(SniTepsisi, CevapsizVeriYoluKimseyiBekletmez) {
  ortak::test::GeciciKlasor k;
  auto yuva_yolu = k.yol() / "sessiz";
  // A listening socket that nobody accepts from or reads: connections succeed but no reply ever
  // comes.
  ortak::Tanimlayici yuva(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, yuva_yolu.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(::bind(yuva.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(yuva.fd(), 4), 0);

  uygulama_kur("unix:path=" + yuva_yolu.string());
  auto tepsi = tepsi_kur();
  // A hundred rapid updates must return at once, since `goster` only stores the state and wakes
  // the bus thread.
  for (int i = 0; i < 100; ++i) {
    tepsi.ipucu_ayarla("ipucu " + std::to_string(i));
    ASSERT_TRUE(tepsi.oge("durum")->metin_ayarla("satır " + std::to_string(i)));
  }
  EXPECT_EQ(tepsi.durum().ipucu, "ipucu 99");
  // Destroying the application must also return, even though the bus never answered.
  app.reset();
}

TEST(SniIleti, Argb32AgSirasindadir) {
  // Each pixel's fourth byte moves to the front: {1,2,3,4} becomes {4,1,2,3}. An empty icon gives
  // an empty result.
  EXPECT_EQ(argb32(Simge{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}}), (std::vector<std::uint8_t>{4, 1, 2, 3, 8, 5, 6, 7}));
  EXPECT_TRUE(argb32(Simge{}).empty());
}

}  // namespace
}  // namespace masaustu::sni
