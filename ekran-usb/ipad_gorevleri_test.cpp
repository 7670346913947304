// The iPad cable tasks against a stand-in service (Python's plistlib) that joins every Connect to a
// test iPad app on loopback: a TCP port where the test tablet takes the link and speaks QUIC over
// the cable's frames. Waits are shortened; the stderr lines go to a log of the test.
#include "ekran-usb/ipad_gorevleri.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <gtest/gtest.h>

#include "ekran-usb/test/elle_plist.hpp"
#include "ekran-usb/test/ipad_uygulamasi.hpp"
#include "ekran-usb/test/sahte_usbmuxd.hpp"
#include "ekran-usb/test/sinir_listeleri.hpp"
#include "ekran/etiketler.hpp"
#include "ekran/kablo/uc_noktasi.hpp"
#include "ekran/kimlik.hpp"
#include "ekran/test/oturum_duzeni.hpp"
#include "ekran/test/tablet.hpp"
#include "ortak/kilitli.hpp"
#include "ortak/onaltilik.hpp"
#include "ortak/test/bekle.hpp"
#include "ortak/test/geri_donus.hpp"

using namespace ekran::usb;
using ekran::usb::test::EK_DISINDA_BAYT;
using ekran::usb::test::EK_DISINDA_DUGUM;
using ekran::usb::test::Ileti;
using ekran::usb::test::IpadUygulamasi;
using ekran::usb::test::SahteUsbmuxd;
using ekran::usb::test::ikili_derin;
using ekran::usb::test::ikili_metin;
using ekran::usb::test::ikili_paylasilan;
using ekran::usb::test::ikili_sozluk;
using ekran::usb::test::ikili_utf16_turlu;
using ekran::usb::test::ikili_zincir;
using ekran::usb::test::xml_derin;
using ekran::usb::test::xml_genis;
using ekran::usb::test::xml_sozluk;
using J = nlohmann::json;
using ortak::test::bekle;
using namespace std::chrono_literals;
namespace mesaj = ekran::mesaj;

namespace {

J attached(J cihaz, J ozellikler = {{"ConnectionType", "USB"}}) {
  J d = {{"MessageType", "Attached"}};
  if (!cihaz.is_null()) d["DeviceID"] = std::move(cihaz);
  if (!ozellikler.is_null()) d["Properties"] = std::move(ozellikler);
  return d;
}
J detached(std::uint64_t cihaz) { return {{"MessageType", "Detached"}, {"DeviceID", cihaz}}; }

class KabloIpad : public testing::Test {
 protected:
  KabloIpad() {
    ayar.adres = hizmet.adres();
    ayar.sureler = {.dinleme_araligi = 50ms, .baglanti_araligi = 50ms, .yoklama = 10ms};
    ayar.baglan_yanit_suresi = 5s;
    ayar.gunluk = [g = gunluk](std::string_view s) { g->ile([&](auto& v) { v.emplace_back(s); }); };
    ayar.durdurma = ortak::Durdurma::yeni();
  }
  ~KabloIpad() override {
    // Every task ends on the stop request; the runtime then drains (OturumDuzeni).
    ayar.durdurma->durdur();
  }

  void baslat() {
    auto s = d.sunucu;
    std::string alpn(ekran::ALPN);
    auto a = ayar;
    asio::co_spawn(d.calisma.yurutucu(), ipad_dinleyici(std::move(s), std::move(alpn), std::move(a)), asio::detached);
  }
  // Starts the listener and waits until the service answered its Listen.
  void dinlemeye_basla() {
    baslat();
    ASSERT_FALSE(hizmet.rapor_bekle("dinleme").is_null());
  }
  void bildir(const J& d) { hizmet.komut({{"bildir", d}}); }

  std::vector<std::string> satirlar() const { return gunluk->kopya(); }
  std::size_t satir_sayisi(const std::string& s) const {
    auto v = satirlar();
    return static_cast<std::size_t>(std::count(v.begin(), v.end(), s));
  }
  bool satir_bekle(const std::string& s, std::size_t adet = 1) {
    return bekle([&] { return satir_sayisi(s) >= adet; });
  }

  // The tablet's end of the link the service joined to the app: its QUIC endpoint over the socket.
  ekran::kablo::KabloUcNoktasi tablet_ucu() { return uygulama.tablet_ucu(d.calisma.yurutucu()); }
  ekran::tasima::BaglantiPtr tablet_bagla(ekran::kablo::KabloUcNoktasi& u) {
    auto b = d.calistir(u.uc_nokta()->baglan(ekran::kablo::KABLO_SUNUCU_ADRESI));
    if (!b) throw std::runtime_error(b.error().mesaj);
    return *b;
  }

  ekran::test::OturumDuzeni d;  // destroyed last: waits until the tasks are gone
  SahteUsbmuxd hizmet{J{{"hizmet", {{"bicim", "ikili"}}}}};
  IpadUygulamasi uygulama;
  std::shared_ptr<ortak::Kilitli<std::vector<std::string>>> gunluk =
      std::make_shared<ortak::Kilitli<std::vector<std::string>>>();
  IpadAyari ayar;
};

}  // namespace

TEST_F(KabloIpad, HizmetYokkenTekSatirYenidenDenemelerSessiz) {
  ayar.adres = UsbmuxdAdresi{.yerel_soket = {}, .port = ortak::test::bos_port()};
  baslat();
  const auto satir = "kablo: iPad kanalı (usbmuxd) yok: " + ortak::sistem_hatasi(ECONNREFUSED);
  ASSERT_TRUE(satir_bekle(satir));
  // Many retries later, still the one line.
  std::this_thread::sleep_for(ayar.sureler.dinleme_araligi * 8);
  EXPECT_EQ(satirlar(), std::vector<std::string>{satir});
}

TEST_F(KabloIpad, DinlemeHatasiBirBildirimGelenceyeDekBirKezYazilir) {
  const std::string satir = "kablo: iPad kanalı (usbmuxd) yok: usbmuxd: bağlantı mesajın ortasında kapandı";
  dinlemeye_basla();
  // Dropped before any notice: printed.
  hizmet.komut({{"dinlemeyi_kes", true}});
  ASSERT_TRUE(satir_bekle(satir, 1));
  // Listening again, no notice, dropped again: nothing new.
  ASSERT_FALSE(hizmet.rapor_bekle("dinleme").is_null());
  hizmet.komut({{"dinlemeyi_kes", true}});
  ASSERT_FALSE(hizmet.rapor_bekle("dinleme").is_null());
  EXPECT_EQ(satir_sayisi(satir), 1u);
  // A notice (of any kind) comes: the next failure is printed again.
  bildir({{"MessageType", "Paired"}, {"DeviceID", 1}});
  hizmet.komut({{"dinlemeyi_kes", true}});
  EXPECT_TRUE(satir_bekle(satir, 2));
  ASSERT_FALSE(hizmet.rapor_bekle("dinleme").is_null());
  EXPECT_EQ(satir_sayisi(satir), 2u);
}

TEST_F(KabloIpad, KablodanTamOturumKopunca2snSonraYenidenBaglanir) {
  // A DeviceID above 2^32 - 1 is printed in full, in decimal.
  const std::uint64_t cihaz = 1ULL << 32;
  auto kimlik = ekran::kimlik_uret();
  d.tani(kimlik, "Test iPad");
  dinlemeye_basla();
  hizmet.komut({{"cihaz", cihaz}, {"hedef", uygulama.port}});
  bildir(attached(cihaz));

  auto c = hizmet.rapor_bekle("connect");
  EXPECT_EQ(c, (J{{"connect", cihaz}, {"port", 7182}, {"sonuc", 0}}));
  auto tablet = tablet_ucu();
  ASSERT_TRUE(satir_bekle("kablo: iPad (4294967296) bağlandı"));

  // The whole session over the cable: handshake, acceptance, video, input.
  ekran::test::TestTableti t(tablet_bagla(tablet), kimlik, "Test iPad");
  ASSERT_TRUE(d.calistir(t.tanis()));
  auto karar = d.calistir(t.oku_tur<mesaj::Karar>());
  ASSERT_TRUE(karar && karar->kabul);
  for (int i = 0; i < 3; ++i) {
    auto k = d.calistir(t.kare_al());
    ASSERT_TRUE(k) << k.error().mesaj;
  }
  const ekran::Mesaj fare = mesaj::Girdi{ekran::girdi::FareMutlak{10, 20}};
  ASSERT_TRUE(d.calistir(t.gonder(fare)));
  EXPECT_TRUE(d.kayit->bekle([](auto& r) { return !r.girdiler.empty(); }));

  // The app on the iPad closes its side: the link ends, and a new one is made after the pause.
  hizmet.komut({{"borulari_kes", true}});
  ASSERT_TRUE(satir_bekle("kablo: iPad (4294967296) koptu"));
  EXPECT_TRUE(bekle([&] { return tablet.kapandi(); }));
  auto c2 = hizmet.rapor_bekle("connect");
  EXPECT_EQ(c2["sonuc"], 0);
  auto tablet2 = tablet_ucu();
  ASSERT_TRUE(satir_bekle("kablo: iPad (4294967296) bağlandı", 2));
  ekran::test::TestTableti t2(tablet_bagla(tablet2), kimlik, "Test iPad");
  ASSERT_TRUE(d.calistir(t2.tanis()));
  auto karar2 = d.calistir(t2.oku_tur<mesaj::Karar>());
  EXPECT_TRUE(karar2 && karar2->kabul);
  EXPECT_EQ(satirlar(), (std::vector<std::string>{"kablo: iPad (4294967296) bağlandı",
                                                  "kablo: iPad (4294967296) koptu",
                                                  "kablo: iPad (4294967296) bağlandı"}));
}

TEST_F(KabloIpad, UygunsuzBildirimlerYokSayilirCiftAttachedTekGorev) {
  dinlemeye_basla();
  hizmet.komut({{"cihaz", 9}, {"hedef", uygulama.port}});
  const J yok_sayilanlar[] = {
      attached(1, {{"ConnectionType", "Network"}}),  // not USB
      attached(2, {{"ConnectionType", "usb"}}),      // exact case only
      attached(3, nullptr),                          // no Properties
      attached(4, "USB"),                            // Properties not a dictionary
      attached(nullptr),                             // no DeviceID
      attached("9"),                                 // DeviceID not an integer
      attached(-1),                                  // nor a negative one
      attached(std::numeric_limits<std::int64_t>::min()),
      {{"MessageType", "attached"}, {"DeviceID", 9}, {"Properties", {{"ConnectionType", "USB"}}}},
      {{"DeviceID", 9}, {"Properties", {{"ConnectionType", "USB"}}}},  // no MessageType
      detached(1),  // its Attached was ignored: changes nothing
  };
  for (const auto& b : yok_sayilanlar) bildir(b);
  // By hand: libplist alone reads these DeviceIDs as 1 and as 2^64 - 1.
  for (std::string cihaz : {"-18446744073709551615", "18446744073709551616"}) {
    auto xml = xml_sozluk({{"MessageType", "<string>Attached</string>"},
                           {"DeviceID", "<integer>" + cihaz + "</integer>"},
                           {"Properties", "<dict><key>ConnectionType</key><string>USB</string></dict>"}});
    hizmet.komut({{"bildir_yuk", ortak::onaltilik_yaz(std::vector<std::uint8_t>(xml.begin(), xml.end()))}});
  }
  // Twice for one device: one task, one link.
  bildir(attached(9));
  bildir(attached(9));
  auto tablet = tablet_ucu();
  ASSERT_TRUE(satir_bekle("kablo: iPad (9) bağlandı"));
  std::this_thread::sleep_for(ayar.sureler.baglanti_araligi * 6);
  // Every Connect the service saw was for device 9, and only one.
  std::vector<J> baglantilar;
  for (J r; !(r = hizmet.rapor_bekle("connect", 100ms)).is_null();) baglantilar.push_back(r);
  EXPECT_EQ(baglantilar, (std::vector<J>{{{"connect", 9}, {"port", 7182}, {"sonuc", 0}}}));
  EXPECT_EQ(satirlar(), std::vector<std::string>{"kablo: iPad (9) bağlandı"});
}

TEST_F(KabloIpad, DetachedBaglantiyiKabloBittiIleKapatirAttachedYeniGorevBaslatir) {
  dinlemeye_basla();
  hizmet.komut({{"cihaz", 5}, {"hedef", uygulama.port}});
  bildir(attached(5));
  EXPECT_EQ(hizmet.rapor_bekle("connect")["sonuc"], 0);
  auto tablet = tablet_ucu();
  ASSERT_TRUE(satir_bekle("kablo: iPad (5) bağlandı"));
  auto b = tablet_bagla(tablet);

  bildir(detached(5));
  auto k = d.calistir(b->kapanis());
  EXPECT_EQ(k.neden, "kablo bitti");
  EXPECT_EQ(k.kod, 0u);
  ASSERT_TRUE(satir_bekle("kablo: iPad (5) koptu"));
  // No attempt for a device that left.
  EXPECT_TRUE(hizmet.rapor_bekle("connect", 300ms).is_null());

  bildir(attached(5));
  auto tablet2 = tablet_ucu();
  EXPECT_TRUE(satir_bekle("kablo: iPad (5) bağlandı", 2));
}

TEST_F(KabloIpad, DinlemeKopuncaHerBaglantiKabloBittiIleKapanir) {
  dinlemeye_basla();
  hizmet.komut({{"cihaz", 5}, {"hedef", uygulama.port}});
  hizmet.komut({{"cihaz", 6}, {"hedef", uygulama.port}});
  bildir(attached(5));
  auto t5 = tablet_ucu();
  bildir(attached(6));
  auto t6 = tablet_ucu();
  ASSERT_TRUE(satir_bekle("kablo: iPad (5) bağlandı"));
  ASSERT_TRUE(satir_bekle("kablo: iPad (6) bağlandı"));
  auto b5 = tablet_bagla(t5);
  auto b6 = tablet_bagla(t6);

  // The cables stay in; only the service's listening connection goes.
  hizmet.komut({{"dinlemeyi_kes", true}});
  EXPECT_EQ(d.calistir(b5->kapanis()).neden, "kablo bitti");
  EXPECT_EQ(d.calistir(b6->kapanis()).neden, "kablo bitti");
  EXPECT_TRUE(satir_bekle("kablo: iPad (5) koptu"));
  EXPECT_TRUE(satir_bekle("kablo: iPad (6) koptu"));
  // The new listening knows the iPads only from its own notices.
  ASSERT_FALSE(hizmet.rapor_bekle("dinleme").is_null());
  EXPECT_TRUE(hizmet.rapor_bekle("connect", 300ms).is_null());
  bildir(attached(5));
  auto t5b = tablet_ucu();
  EXPECT_TRUE(satir_bekle("kablo: iPad (5) bağlandı", 2));
}

TEST_F(KabloIpad, UygulamaDinlemiyorkenSessizDenemeler) {
  dinlemeye_basla();
  bildir(attached(7));  // no app behind device 7: the service refuses every Connect
  for (int i = 0; i < 3; ++i) {
    auto c = hizmet.rapor_bekle("connect");
    EXPECT_EQ(c, (J{{"connect", 7}, {"port", 7182}, {"sonuc", 3}}));
  }
  EXPECT_TRUE(satirlar().empty());
}

TEST_F(KabloIpad, YanitSayisi64BitiAsanRetBaglantiSayilmaz) {
  dinlemeye_basla();
  // Number 2^64 in 16 bytes: libplist alone keeps its low 64 bits, 0, a success.
  auto ret = ikili_sozluk({{"MessageType", ikili_metin("Result")}, {"Number", "14 0000000000000001 0000000000000000"}});
  hizmet.komut({{"cihaz_yaniti", 9}, {"yuk", ortak::onaltilik_yaz(ret)}});
  bildir(attached(9));
  // The second attempt starts only after the first has ended and printed what it was to print.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(hizmet.rapor_bekle("connect"), (J{{"connect", 9}, {"port", 7182}, {"yanit", "elle"}}));
  }
  EXPECT_EQ(satirlar(), std::vector<std::string>{});
}

namespace {

// A message beyond the plist reader's bounds, or at them, as a notice or as the reply to a Connect.
struct SinirMesaji {
  const char* ad;
  bool yanit;   // the reply to a Connect for device 8, else a notice
  bool okunur;  // at the bounds: the notice, read, announces device 8
  std::function<std::vector<std::uint8_t>()> yuk;
};
void PrintTo(const SinirMesaji& m, std::ostream* os) { *os << m.ad; }

class KabloIpadSinir : public KabloIpad, public testing::WithParamInterface<SinirMesaji> {};

std::vector<std::uint8_t> baytlar(const std::string& x) { return {x.begin(), x.end()}; }

const Ileti SALDIRI{.cihaz = 8, .anahtar = "Properties"};  // where an attacker put it
const Ileti SINIRDA{.cihaz = 8};
const Ileti SONUC{.tur = "Result"};

}  // namespace

TEST_P(KabloIpadSinir, ProgramAyaktaKalirSonrakiCihazBaglanir) {
  const auto& m = GetParam();
  dinlemeye_basla();
  hizmet.komut({{"cihaz", 9}, {"hedef", uygulama.port}});
  const auto yuk = ortak::onaltilik_yaz(m.yuk());
  if (m.yanit) {
    hizmet.komut({{"cihaz_yaniti", 8}, {"yuk", yuk}});
    bildir(attached(8));
    EXPECT_EQ(hizmet.rapor_bekle("connect"), (J{{"connect", 8}, {"port", 7182}, {"yanit", "elle"}}));
  } else {
    hizmet.komut({{"bildir_yuk", yuk}});
    if (m.okunur) {
      // No app behind device 8: the service refuses its Connect.
      EXPECT_EQ(hizmet.rapor_bekle("connect"), (J{{"connect", 8}, {"port", 7182}, {"sonuc", 3}}));
    } else {
      EXPECT_TRUE(satir_bekle("kablo: iPad kanalı (usbmuxd) yok: usbmuxd: plist okunamadı"));
      ASSERT_FALSE(hizmet.rapor_bekle("dinleme").is_null());  // listening again
    }
  }
  bildir(attached(9));
  auto tablet = tablet_ucu();
  ASSERT_TRUE(satir_bekle("kablo: iPad (9) bağlandı"));
  EXPECT_EQ(satir_sayisi("kablo: iPad (8) bağlandı"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, KabloIpadSinir,
    testing::Values(
        SinirMesaji{"Derin100000Bildirim", false, false, [] { return ikili_derin(SALDIRI, 100'000); }},
        SinirMesaji{"Derin90000Yanit", true, false, [] { return ikili_derin(SONUC, 90'000); }},
        SinirMesaji{"Zincir5x200Bildirim", false, false, [] { return ikili_zincir(SALDIRI, 5, 200); }},
        SinirMesaji{"Derin60000XmlBildirim", false, false, [] { return baytlar(xml_derin(SALDIRI, 60'000)); }},
        SinirMesaji{"Utf16SifirBirimliBildirim", false, false, [] { return ikili_utf16_turlu(SINIRDA, true); }},
        SinirMesaji{"XmlSifirBaytBildirim", false, false,
                    [] {
                      return baytlar(xml_sozluk({{"MessageType", std::string("<string>Attached\0</string>", 26)},
                                                 {"DeviceID", "<integer>8</integer>"}}));
                    }},
        SinirMesaji{"SinirdaDerinIkili", false, true, [] { return ikili_derin(SINIRDA, PLIST_EN_DERIN - 1); }},
        SinirMesaji{"SinirdaDerinXml", false, true,
                    [] { return baytlar(xml_derin(SINIRDA, PLIST_EN_DERIN - 1)); }},
        SinirMesaji{"SinirdaDugumIkili", false, true,
                    [] { return ikili_paylasilan(SINIRDA, PLIST_EN_COK_DUGUM - EK_DISINDA_DUGUM - 1, 0); }},
        SinirMesaji{"SinirdaDugumXml", false, true,
                    [] { return baytlar(xml_genis(SINIRDA, PLIST_EN_COK_DUGUM - EK_DISINDA_DUGUM - 1)); }},
        SinirMesaji{"SinirdaBaytIkili", false, true,
                    [] { return ikili_paylasilan(SINIRDA, 3, (PLIST_EN_COK_BAYT - EK_DISINDA_BAYT) / 3); }}),
    [](const auto& i) { return std::string(i.param.ad); });
