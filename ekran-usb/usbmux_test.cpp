// The usbmux client against a stand-in service written with Python's plistlib, so neither our
// requests nor our reading of its replies are checked by our own plist code.
#include "ekran-usb/usbmux.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ekran-usb/test/elle_plist.hpp"
#include "ekran-usb/test/sahte_usbmuxd.hpp"
#include "ekran-usb/test/sinir_listeleri.hpp"
#include "ortak/onaltilik.hpp"
#include "ortak/test/geri_donus.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace ekran::usb;
using ekran::usb::test::EK_DISINDA_BAYT;
using ekran::usb::test::EK_DISINDA_DUGUM;
using ekran::usb::test::Ileti;
using ekran::usb::test::SahteUsbmuxd;
using ekran::usb::test::ikili_derin;
using ekran::usb::test::ikili_metin;
using ekran::usb::test::ikili_ortusen;
using ekran::usb::test::ikili_paylasilan;
using ekran::usb::test::ikili_sozluk;
using ekran::usb::test::ikili_sozluklu;
using ekran::usb::test::ikili_utf16_turlu;
using ekran::usb::test::ikili_zincir;
using ekran::usb::test::xml_derin;
using ekran::usb::test::xml_genis;
using ekran::usb::test::xml_sozluk;
using ekran::usb::test::xml_sozluklu;
using ekran::usb::test::xml_varlikli;
using J = nlohmann::json;
using Tur = UsbmuxHatasi::Tur;
using namespace std::chrono_literals;

namespace {

const J OKU = {{"oku", true}};
const J KAPANIS = {{"kapanis_bekle", 5000}};

J yanit(J plist, const std::string& bicim = "xml") { return {{"plist", std::move(plist)}, {"bicim", bicim}}; }
J sonuc(J sayi, const std::string& bicim = "xml") {
  return yanit({{"MessageType", "Result"}, {"Number", std::move(sayi)}}, bicim);
}

J anahtar(const std::string& ad, const std::string& tur, J deger) { return J::array({ad, tur, std::move(deger)}); }

// The keys of a request as the service parsed them: [name, type, value], in document order.
J temel(const std::string& tur) {
  return J::array({anahtar("MessageType", "string", tur), anahtar("ClientVersionString", "string", "ombry-dizoved"),
                   anahtar("ProgName", "string", "Ravez Oduvavi"), anahtar("kLibUSBMuxVersion", "integer", 3)});
}

void istegi_dogrula(const J& rapor, const J& anahtarlar) {
  ASSERT_TRUE(rapor.contains("istek")) << rapor.dump();
  const auto& i = rapor["istek"];
  EXPECT_EQ(i["baslik"], J::array({16 + i["yuk_boyu"].get<int>(), 1, 8, 1}));
  EXPECT_TRUE(i["xml_mi"].get<bool>());
  EXPECT_TRUE(i["plistlib_ayni"].get<bool>()) << "our XML differs from plistlib's for the same dictionary";
  // Compared as text: JSON's own equality takes 2^64 - 1 and -1 for one number.
  EXPECT_EQ(i["anahtarlar"].dump(), anahtarlar.dump());
}

// Listens through the stand-in until the listening ends; the notices forwarded meanwhile.
struct Dinleme {
  UsbmuxSonuc<> sonuc;
  std::vector<PlistSozlugu> bildirimler;
};
Dinleme dinle(const UsbmuxdAdresi& adres) {
  auto [g, a] = ortak::kanal<PlistSozlugu>(std::nullopt);
  Dinleme d{usbmux_dinle(g, adres), {}};
  while (auto b = a.al_dene()) d.bildirimler.push_back(std::move(*b));
  return d;
}

// One integer as a message carries it, written by hand.
struct Tamsayi {
  const char* ad;
  // "xml": the whole value element; "ikili": the integer object in hex; "belge": a whole XML
  // document, where {bas} stands for the keys before the integer (MessageType and its value, then
  // the integer's key)
  const char* bicim;
  const char* yazilan;
  std::optional<std::uint64_t> sayi;  // what it counts as; none: absent
  bool okunur = true;                 // false: the whole message is unreadable
};
void PrintTo(const Tamsayi& t, std::ostream* os) { *os << t.ad; }

// How Number and DeviceID are read; the comment gives what libplist 2.2 alone read.
const Tamsayi TAMSAYILAR[] = {
    {"XmlSifir", "xml", "<integer>0</integer>", 0},
    {"XmlUc", "xml", "<integer>3</integer>", 3},
    {"XmlEnBuyuk", "xml", "<integer>18446744073709551615</integer>", UINT64_MAX},
    {"XmlEksi2Us64Arti1", "xml", "<integer>-18446744073709551615</integer>", {}},  // 1
    {"XmlEksi2Us64", "xml", "<integer>-18446744073709551616</integer>", {}},       // 1
    {"XmlEnKucukEksiBir", "xml", "<integer>-9223372036854775809</integer>", {}},   // 2^63 - 1
    {"XmlEksiBir", "xml", "<integer>-1</integer>", {}},
    {"Xml2Us64", "xml", "<integer>18446744073709551616</integer>", {}},             // 2^64 - 1
    {"XmlCokBasamak", "xml", "<integer>100000000000000000000000</integer>", {}},    // 2^64 - 1
    {"XmlCiftSifir", "xml", "<integer>00</integer>", {}},                           // 0
    {"XmlOnaltilik", "xml", "<integer>0x10</integer>", {}},                         // 16
    {"XmlSekizlik", "xml", "<integer>010</integer>", {}},                           // 8
    {"XmlArtiIsaretli", "xml", "<integer>+9</integer>", {}},                        // 9
    {"XmlEksiSifir", "xml", "<integer>-0</integer>", {}},                           // 0
    {"XmlBosluklu", "xml", "<integer> 9 </integer>", {}},                           // 9
    {"XmlArdindaHarf", "xml", "<integer>9x</integer>", {}},                         // 9
    {"XmlUslu", "xml", "<integer>9e3</integer>", {}},                               // 9
    {"XmlKarakterBaslangici", "xml", "<integer>&#57;</integer>", {}},               // 0
    {"XmlBos", "xml", "<integer></integer>", {}},                                   // 0
    {"XmlBosEleman", "xml", "<integer/>", {}},                                      // 0
    {"XmlOzellikli", "xml", R"(<integer a="b">9</integer>)", {}, false},            // 9
    {"XmlIcindeYorum", "xml", "<integer>9<!-- --></integer>", {}, false},           // 9
    {"XmlYorumdakiAtlanir", "xml", R"(<!-- <integer a="b"> --><integer>9</integer>)", 9},
    {"BelgeIslemeTalimatiVeYorum", "belge",
     R"(<?xml version="1.0"?><!-- c --><plist version="1.0"><dict>{bas}<integer>7</integer></dict></plist>)", 7},
    {"BelgeSurumsuzPlist", "belge", R"(<plist><dict>{bas}<integer>7</integer></dict></plist>)", 7},
    // An opener inside a quoted attribute, which libplist passes over: taken for markup that never
    // ends, or that ends in a later key, it hid the integer from the check. Every attribute but
    // plist's version makes the message unreadable, and so does every document type but Apple's.
    {"BelgeOzellikteYorumEksiBir", "belge",
     R"(<plist version="1.0" x="<!--"><dict>{bas}<integer>-1</integer></dict></plist>)", {}, false},  // 2^64 - 1
    {"BelgeOzellikteYorumEksi2Us64Arti1", "belge",
     R"(<plist version="1.0" x="<!--"><dict>{bas}<integer>-18446744073709551615</integer></dict></plist>)", {},
     false},  // 1
    {"BelgeOzellikteYorumOnaltilik", "belge",
     R"(<plist version="1.0" x="<!--"><dict>{bas}<integer>0x10</integer></dict></plist>)", {}, false},  // 16
    {"BelgeOzellikteYorumMetin", "belge",
     R"(<plist version="1.0" x="<!--"><dict>{bas}<integer>refused</integer></dict></plist>)", {}, false},  // 0
    {"BelgeOzellikteYorumEksiSifir", "belge",
     R"(<plist version="1.0" x="<!--"><dict>{bas}<integer>-0</integer></dict></plist>)", {}, false},  // 0
    {"BelgeOzellikteYorumBos", "belge",
     R"(<plist version="1.0" x="<!--"><dict>{bas}<integer></integer></dict></plist>)", {}, false},  // 0
    {"BelgeOzellikteCdata", "belge",
     R"(<plist version="1.0"><dict x="<![CDATA[">{bas}<integer>-1</integer></dict></plist>)", {}, false},
    {"BelgeOzellikteYorumAnahtardaBiter", "belge",
     R"(<plist version="1.0" x="<!--"><dict>{bas}<integer>-1</integer><key>--></key><string/></dict></plist>)",
     {}, false},
    {"BelgeTurundeKoseliAyrac", "belge",
     R"(<!DOCTYPE plist "["><plist><dict>{bas}<integer>-1</integer><key>]</key><string/></dict></plist>)", {},
     false},
    {"BelgeOzellikZararsiz", "belge", R"(<plist version="1.0"><dict a="b">{bas}<integer>7</integer></dict></plist>)",
     {}, false},
    {"BelgeTuruKisa", "belge", R"(<!DOCTYPE plist><plist><dict>{bas}<integer>7</integer></dict></plist>)", {}, false},
    // Markup that does not end: libplist takes the end of the text for its end.
    {"BelgeYorumBitmez", "belge", R"(<plist><dict>{bas}<integer>-1</integer></dict></plist><!--)", {}, false},
    {"BelgeCdataBitmez", "belge", R"(<plist><dict>{bas}<integer>-1</integer></dict></plist><![CDATA[)", {}, false},
    {"BelgeIslemeTalimatiBitmez", "belge", R"(<plist><dict>{bas}<integer>-1</integer></dict></plist><?x)", {}, false},
    {"BelgeTuruBitmez", "belge", R"(<plist><dict>{bas}<integer>-1</integer></dict></plist><!DOCTYPE plist)", {},
     false},
    // libplist passes over double-quoted text in a processing instruction: its end is not the first ?>.
    {"BelgeIslemeTalimatindaTirnak", "belge",
     R"(<?x "?><plist><dict>{bas}<integer>-1</integer></dict></plist><?y "?>)", {}, false},
    // libplist ends an instruction at the first ?> from its own ?, so <?> is a whole one: taken for
    // one that runs on to a later ?>, it hid the integer between them from the check. No service
    // writes an instruction without a name.
    {"BelgeAdsizTalimatlarArasindaEksiBir", "belge",
     R"(<plist><dict>{bas}<?><integer>-1</integer><?></dict></plist>)", {}, false},  // 2^64 - 1
    {"BelgeAdsizTalimatSoruluTalimatEksiBir", "belge",
     R"(<plist><dict>{bas}<?><integer>-1</integer><??></dict></plist>)", {}, false},  // 2^64 - 1
    {"BelgeAdsizTalimatTirnakliTalimatEksiBir", "belge",
     R"(<plist><dict>{bas}<?><integer>-1</integer><?x "a"?></dict></plist>)", {}, false},  // 2^64 - 1
    {"BelgeAdsizTalimatlarArasindaOnaltilik", "belge",
     R"(<?><plist><dict>{bas}<integer>0x10</integer></dict></plist><?>)", {}, false},  // 16
    {"BelgeAdsizTalimatlarArasindaEksiSifir", "belge",
     R"(<plist><dict>{bas}<?><integer>-0</integer><?></dict></plist>)", {}, false},  // 0
    {"BelgeAdsizTalimatlarArasindaBos", "belge",
     R"(<plist><dict>{bas}<?><integer></integer><?></dict></plist>)", {}, false},  // 0
    {"BelgeAdsizTalimatlarArasindaMetin", "belge",
     R"(<plist><dict>{bas}<?><integer>refused</integer><?></dict></plist>)", {}, false},  // 0
    {"BelgeAdliTalimatlarArasinda", "belge",
     R"(<plist><dict>{bas}<?x?><integer>7</integer><?y "a"?></dict></plist>)", 7},
    {"Ikili1BaytSifir", "ikili", "10 00", 0},
    {"Ikili1Bayt", "ikili", "10 07", 7},
    {"Ikili2Bayt", "ikili", "11 0100", 256},
    {"Ikili4Bayt", "ikili", "12 FFFFFFFF", 4294967295u},
    {"Ikili8BaytEnBuyuk", "ikili", "13 7FFFFFFFFFFFFFFF", 9223372036854775807u},
    {"Ikili8BaytEksiBir", "ikili", "13 FFFFFFFFFFFFFFFF", {}},                      // 2^64 - 1
    {"Ikili16BaytSifir", "ikili", "14 0000000000000000 0000000000000000", 0},
    {"Ikili16BaytEnBuyuk", "ikili", "14 0000000000000000 FFFFFFFFFFFFFFFF", UINT64_MAX},
    {"Ikili16Bayt2Us64", "ikili", "14 0000000000000001 0000000000000000", {}},      // 0
    {"Ikili16Bayt2Us64Arti7", "ikili", "14 0000000000000001 0000000000000007", {}}, // 7
    {"Ikili16BaytEksiBir", "ikili", "14 FFFFFFFFFFFFFFFF FFFFFFFFFFFFFFFF", {}},    // 2^64 - 1
    // No reading at all: libplist refuses the whole list.
    {"Ikili32Bayt", "ikili", "15 00000000000000000000000000000000 00000000000000000000000000000007", {}},
};

// A message of `tur` with the row's integer under `anahtar`, sent as raw payload bytes.
J tamsayili_mesaj(const Tamsayi& t, const std::string& tur, const std::string& anahtar) {
  auto metin_yuk = [](const std::string& x) {
    return J{{"yuk", ortak::onaltilik_yaz(std::vector<std::uint8_t>(x.begin(), x.end()))}};
  };
  if (std::string_view(t.bicim) == "xml")
    return metin_yuk(xml_sozluk({{"MessageType", "<string>" + tur + "</string>"}, {anahtar, t.yazilan}}));
  if (std::string_view(t.bicim) == "belge") {
    auto bas = "<key>MessageType</key><string>" + tur + "</string><key>" + anahtar + "</key>";
    return metin_yuk(fmt::format(fmt::runtime(t.yazilan), fmt::arg("bas", bas)));
  }
  return {{"yuk", ortak::onaltilik_yaz(ikili_sozluk({{"MessageType", ikili_metin(tur)}, {anahtar, t.yazilan}}))}};
}

}  // namespace

struct ConnectIstegi {
  std::uint64_t cihaz;
  std::uint16_t port;
  std::uint64_t port_numarasi;  // as it must travel: the port's two bytes swapped
};

class UsbmuxIstek : public ::testing::TestWithParam<ConnectIstegi> {};

TEST_P(UsbmuxIstek, ConnectAnahtarlariSirasiylaVePortBaytlariTersYazilir) {
  auto [cihaz, port, numara] = GetParam();
  SahteUsbmuxd s(J::array({J::array({OKU, sonuc(0)})}));
  auto boru = cihaza_baglan(cihaz, port, s.adres());
  ASSERT_TRUE(boru) << boru.error().mesaj;
  auto anahtarlar = temel("Connect");
  anahtarlar.push_back(anahtar("DeviceID", "integer", cihaz));
  anahtarlar.push_back(anahtar("PortNumber", "integer", numara));
  istegi_dogrula(s.rapor(), anahtarlar);
}

INSTANTIATE_TEST_SUITE_P(Tablo, UsbmuxIstek,
                         ::testing::Values(ConnectIstegi{5, 7182, 3612}, ConnectIstegi{1ULL << 32, 1, 256},
                                           ConnectIstegi{1ULL << 63, 7182, 3612},
                                           ConnectIstegi{std::numeric_limits<std::uint64_t>::max(), 0xABCD, 0xCDAB}));

TEST(UsbmuxIstekListen, TemelSozlukBaskaAnahtarsiz) {
  SahteUsbmuxd s(J::array({J::array({OKU, sonuc(0)})}));
  auto d = dinle(s.adres());
  istegi_dogrula(s.rapor(), temel("Listen"));
  // The service closed after its reply: the listening ends with the stream.
  ASSERT_FALSE(d.sonuc);
  EXPECT_EQ(d.sonuc.error().tur, Tur::BeklenmeyenSon);
}

// How a Connect reply is taken, in both of the service's formats.
struct ConnectYaniti {
  const char* ad;
  J plist;
  Tur tur;
  std::string mesaj;
};

class UsbmuxYanit : public ::testing::TestWithParam<std::tuple<ConnectYaniti, std::string>> {};

TEST_P(UsbmuxYanit, HataVeTuruTablodakiGibiVeSoketKapanir) {
  const auto& [y, bicim] = GetParam();
  SahteUsbmuxd s(J::array({J::array({OKU, yanit(y.plist, bicim), KAPANIS})}));
  auto boru = cihaza_baglan(5, 7182, s.adres());
  ASSERT_FALSE(boru);
  EXPECT_EQ(boru.error().tur, y.tur);
  EXPECT_EQ(boru.error().mesaj, y.mesaj);
  ASSERT_TRUE(s.rapor().contains("istek"));
  EXPECT_EQ(s.rapor(), (J{{"istemci_kapatti", true}}));
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, UsbmuxYanit,
    ::testing::Combine(
        ::testing::Values(
            ConnectYaniti{"Reddedildi", {{"MessageType", "Result"}, {"Number", 3}},
                          Tur::BaglantiReddedildi, "usbmuxd: bağlanılamadı (3)"},
            ConnectYaniti{"NumberYok", {{"MessageType", "Result"}}, Tur::GecersizVeri, "usbmuxd: beklenmeyen yanıt"},
            ConnectYaniti{"KucukHarfResult", {{"MessageType", "result"}, {"Number", 0}},
                          Tur::GecersizVeri, "usbmuxd: beklenmeyen yanıt"},
            ConnectYaniti{"NumberMetin", {{"MessageType", "Result"}, {"Number", "0"}},
                          Tur::GecersizVeri, "usbmuxd: beklenmeyen yanıt"},
            ConnectYaniti{"MessageTypeYok", {{"Number", 0}}, Tur::GecersizVeri, "usbmuxd: beklenmeyen yanıt"},
            // Only 0 to 2^64 - 1 is a number: libplist reads -1 into the same 64 bits as 2^64 - 1.
            ConnectYaniti{"EksiBir", {{"MessageType", "Result"}, {"Number", -1}},
                          Tur::GecersizVeri, "usbmuxd: beklenmeyen yanıt"},
            ConnectYaniti{"EnKucuk", {{"MessageType", "Result"}, {"Number", std::numeric_limits<std::int64_t>::min()}},
                          Tur::GecersizVeri, "usbmuxd: beklenmeyen yanıt"},
            ConnectYaniti{"EnBuyuk", {{"MessageType", "Result"}, {"Number", std::numeric_limits<std::uint64_t>::max()}},
                          Tur::BaglantiReddedildi, "usbmuxd: bağlanılamadı (18446744073709551615)"},
            ConnectYaniti{"DiziKok", J::array({"Result", 0}), Tur::GecersizVeri, "usbmuxd: sözlük değil"}),
        ::testing::Values("xml", "ikili")),
    [](const auto& i) { return std::string(std::get<0>(i.param).ad) + "_" + std::get<1>(i.param); });

// A Connect reply's Number: 0 is success, another number a refusal, anything else an unexpected
// reply.
class UsbmuxYanitSayisi : public ::testing::TestWithParam<Tamsayi> {};

TEST_P(UsbmuxYanitSayisi, YalnizSifirIle2Uzeri64Eksi1ArasiSayilir) {
  const auto& t = GetParam();
  SahteUsbmuxd s(J::array({J::array({OKU, tamsayili_mesaj(t, "Result", "Number")})}));
  auto boru = cihaza_baglan(5, 7182, s.adres());
  if (!t.okunur) {
    ASSERT_FALSE(boru);
    EXPECT_EQ(boru.error(), (UsbmuxHatasi{Tur::Diger, "usbmuxd: plist okunamadı"}));
  } else if (t.sayi == 0u) {
    EXPECT_TRUE(boru) << boru.error().mesaj;
  } else if (t.sayi) {
    ASSERT_FALSE(boru);
    EXPECT_EQ(boru.error(), (UsbmuxHatasi{Tur::BaglantiReddedildi, fmt::format("usbmuxd: bağlanılamadı ({})", *t.sayi)}));
  } else {
    ASSERT_FALSE(boru);
    EXPECT_EQ(boru.error(), (UsbmuxHatasi{Tur::GecersizVeri, "usbmuxd: beklenmeyen yanıt"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Tablo, UsbmuxYanitSayisi, ::testing::ValuesIn(TAMSAYILAR),
                         [](const auto& i) { return std::string(i.param.ad); });

TEST(UsbmuxYanitBasari, FarkliBaslikAlanlariOlagancaOkunurIkiBicimde) {
  for (std::string bicim : {"xml", "ikili"}) {
    J cevap = sonuc(0, bicim);
    cevap["baslik"] = {0, 7, 99};  // surum, tur, etiket: not looked at
    SahteUsbmuxd s(J::array({J::array({OKU, cevap})}));
    auto boru = cihaza_baglan(5, 7182, s.adres());
    EXPECT_TRUE(boru) << bicim << ": " << boru.error().mesaj;
  }
}

TEST(UsbmuxYanitBasari, YanitGelmezseSureDolarVeSoketKapanir) {
  SahteUsbmuxd s(J::array({J::array({OKU, KAPANIS})}));
  auto boru = cihaza_baglan(5, 7182, s.adres(), 50ms);
  ASSERT_FALSE(boru);
  EXPECT_EQ(boru.error().tur, Tur::ZamanAsimi);
  ASSERT_TRUE(s.rapor().contains("istek"));
  EXPECT_EQ(s.rapor(), (J{{"istemci_kapatti", true}}));
}

// What the listening does with each message after a successful Listen.
struct DinlemeAdimi {
  const char* ad;
  J adim;
  std::size_t bildirim;  // notices forwarded before it ended
  Tur tur;
  std::string mesaj;          // empty: only the kind is checked
  bool servis_kapatir = false;  // the step ends with the service closing the connection
  // A forwarded notice's Dolgu is longer than this; 0: it carries Properties with ConnectionType
  // "USB" instead.
  std::size_t dolgu = 0;
};
// Named in listings by its case name, not its bytes.
void PrintTo(const DinlemeAdimi& a, std::ostream* os) { *os << a.ad; }

J ham_yuk(const std::vector<std::uint8_t>& b) { return {{"yuk", ortak::onaltilik_yaz(b)}}; }
J ham_yuk(const std::string& x) { return ham_yuk(std::vector<std::uint8_t>(x.begin(), x.end())); }

// A notice beyond the reader's bounds: unreadable, so the listening ends at once.
DinlemeAdimi sinir_disi(const char* ad, J adim) {
  return {ad, std::move(adim), 0, Tur::Diger, "usbmuxd: plist okunamadı"};
}
// A notice at the bounds, Attached for device 1: forwarded, then the service closes.
DinlemeAdimi sinirda(const char* ad, J adim) { return {ad, std::move(adim), 1, Tur::BeklenmeyenSon, "", true}; }

// Under Properties, as an attacker would send them.
const Ileti SALDIRI{.anahtar = "Properties"};
// Filled to the byte bound by three references to one string.
constexpr std::size_t PAYLASILAN_BOY = (PLIST_EN_COK_BAYT - EK_DISINDA_BAYT) / 3;
static_assert(EK_DISINDA_BAYT + 3 * PAYLASILAN_BOY == PLIST_EN_COK_BAYT);

// A string of VARLIK entities `&amp;` and letters after them: its entity work is exactly the bound.
constexpr std::size_t VARLIK = 1024;
constexpr std::size_t VARLIK_DOLGUSU = PLIST_EN_COK_VARLIK_ISI / VARLIK - 5 * VARLIK;
static_assert(VARLIK * (5 * VARLIK + VARLIK_DOLGUSU) == PLIST_EN_COK_VARLIK_ISI);

// A notice of one string holding as many `varlik` as the message bound lets in.
std::string varlikla_dolu(const std::string& varlik) {
  const auto bos = xml_varlikli(SALDIRI, 0, 0, varlik).size();
  return xml_varlikli(SALDIRI, (USBMUX_EN_BUYUK_MESAJ - 16 - bos) / varlik.size(), 0, varlik);
}

class UsbmuxMesajBoyu : public ::testing::TestWithParam<DinlemeAdimi> {};

TEST_P(UsbmuxMesajBoyu, SinirlarVeAkisSonu) {
  const auto& p = GetParam();
  J adimlar = J::array({OKU, sonuc(0), p.adim});
  if (!p.servis_kapatir) adimlar.push_back(KAPANIS);
  SahteUsbmuxd s(J::array({adimlar}));
  auto d = dinle(s.adres());
  ASSERT_FALSE(d.sonuc);
  EXPECT_EQ(d.sonuc.error().tur, p.tur) << d.sonuc.error().mesaj;
  if (!p.mesaj.empty()) {
    EXPECT_EQ(d.sonuc.error().mesaj, p.mesaj);
  }
  EXPECT_EQ(d.bildirimler.size(), p.bildirim);
  for (const auto& b : d.bildirimler) {
    EXPECT_EQ(b.metin("MessageType"), "Attached");
    EXPECT_EQ(b.sayi("DeviceID"), 1u);
    if (p.dolgu > 0) {
      EXPECT_GT(b.metin("Dolgu").value_or("").size(), p.dolgu);
    } else {
      auto ozellikler = b.sozluk("Properties");
      ASSERT_TRUE(ozellikler);
      EXPECT_EQ(ozellikler->metin("ConnectionType"), "USB");
    }
  }
  // A refused length fails at once: the socket is closed while the service still holds it open,
  // not after it gives up.
  ASSERT_TRUE(s.rapor().contains("istek"));
  if (!p.servis_kapatir) {
    EXPECT_EQ(s.rapor(), (J{{"istemci_kapatti", true}}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, UsbmuxMesajBoyu,
    ::testing::Values(
        DinlemeAdimi{"Boy15", {{"baslik_uzunlugu", 15}}, 0, Tur::GecersizVeri, "usbmuxd: geçersiz mesaj boyu"},
        DinlemeAdimi{"Boy1048577", {{"baslik_uzunlugu", 1048577}, {"ham", std::string(64, 'a')}}, 0,
                     Tur::GecersizVeri, "usbmuxd: geçersiz mesaj boyu"},
        DinlemeAdimi{"Boy0", {{"baslik_uzunlugu", 0}}, 0, Tur::GecersizVeri, "usbmuxd: geçersiz mesaj boyu"},
        DinlemeAdimi{"BosYuk", {{"baslik_uzunlugu", 16}}, 0, Tur::Diger, "usbmuxd: plist okunamadı"},
        DinlemeAdimi{"BozukYuk", {{"baslik_uzunlugu", 20}, {"ham", "00010203"}}, 0, Tur::Diger,
                     "usbmuxd: plist okunamadı"},
        // Exactly the limit passes, then the service closes inside the next header.
        DinlemeAdimi{"TamSinirXml", {{"dolgulu", 1048576}, {"bicim", "xml"}}, 1, Tur::BeklenmeyenSon, "", true,
                     1'000'000},
        DinlemeAdimi{"TamSinirIkili", {{"dolgulu", 1048576}, {"bicim", "ikili"}}, 1, Tur::BeklenmeyenSon, "", true,
                     1'000'000},
        DinlemeAdimi{"BaslikOrtasindaSon", {{"ham", "1000000001000000"}}, 0, Tur::BeklenmeyenSon, "", true},
        DinlemeAdimi{"YukOrtasindaSon", {{"baslik_uzunlugu", 100}, {"ham", "3c3f786d6c"}}, 0, Tur::BeklenmeyenSon,
                     "", true},
        DinlemeAdimi{"DiziKok", {{"plist", J::array({"Attached"})}, {"bicim", "ikili"}}, 0, Tur::GecersizVeri,
                     "usbmuxd: sözlük değil"},
        // Under the message bound, but libplist would recurse once per level (and its cycle check
        // cost as much again for each), or build an object anew for every reference to it.
        sinir_disi("Derin100000Ikili", ham_yuk(ikili_derin(SALDIRI, 100'000))),
        sinir_disi("Derin60000Xml", ham_yuk(xml_derin(SALDIRI, 60'000))),
        sinir_disi("Zincir5x200Ikili", ham_yuk(ikili_zincir(SALDIRI, 5, 200))),  // 1.6 billion nodes
        sinir_disi("Zincir25x2Ikili", ham_yuk(ikili_zincir(SALDIRI, 25, 2))),    // 2^25 nodes
        // A reference that becomes another when the integer that overlaps it is rewritten.
        sinir_disi("OrtusenTamsayi", ham_yuk(ikili_ortusen({}, PLIST_EN_DERIN))),
        // libplist 2.2 would keep a UTF-16 string's length beside a C string cut at its zero, and
        // assert on reading it that the two agree.
        sinir_disi("Utf16SifirBirimli", ham_yuk(ikili_utf16_turlu({}, true))),
        sinirda("Utf16", ham_yuk(ikili_utf16_turlu({}, false))),
        // The same for a zero byte in XML text.
        sinir_disi("XmlSifirBayt", ham_yuk(xml_sozluk({{"MessageType", std::string("<string>Attached\0</string>", 26)},
                                                       {"DeviceID", "<integer>1</integer>"}}))),
        // Each bound, and one past it.
        sinirda("SinirdaDerinIkili", ham_yuk(ikili_derin({}, PLIST_EN_DERIN - 1))),
        sinir_disi("SiniriAsanDerinIkili", ham_yuk(ikili_derin({}, PLIST_EN_DERIN))),
        sinirda("SinirdaDerinXml", ham_yuk(xml_derin({}, PLIST_EN_DERIN - 1))),
        sinir_disi("SiniriAsanDerinXml", ham_yuk(xml_derin({}, PLIST_EN_DERIN))),
        sinirda("SinirdaDugumIkili", ham_yuk(ikili_paylasilan({}, PLIST_EN_COK_DUGUM - EK_DISINDA_DUGUM - 1, 0))),
        sinir_disi("SiniriAsanDugumIkili", ham_yuk(ikili_paylasilan({}, PLIST_EN_COK_DUGUM - EK_DISINDA_DUGUM, 0))),
        sinirda("SinirdaDugumXml", ham_yuk(xml_genis({}, PLIST_EN_COK_DUGUM - EK_DISINDA_DUGUM - 1))),
        sinir_disi("SiniriAsanDugumXml", ham_yuk(xml_genis({}, PLIST_EN_COK_DUGUM - EK_DISINDA_DUGUM))),
        sinirda("SinirdaBaytIkili", ham_yuk(ikili_paylasilan({}, 3, PAYLASILAN_BOY))),
        sinir_disi("SiniriAsanBaytIkili", ham_yuk(ikili_paylasilan({}, 3, PAYLASILAN_BOY + 1))),
        // libplist moves the rest of a text for every entity it decodes: a string of 1 MiB of them
        // took seconds of a core.
        sinir_disi("VarlikDolu1MiB", ham_yuk(varlikla_dolu("&amp;"))),
        sinir_disi("SayisalVarlikDolu1MiB", ham_yuk(varlikla_dolu("&#x10FF;"))),
        sinirda("SinirdaVarlikIsi", ham_yuk(xml_varlikli({}, VARLIK, VARLIK_DOLGUSU))),
        sinir_disi("SiniriAsanVarlikIsi", ham_yuk(xml_varlikli({}, VARLIK, VARLIK_DOLGUSU + 1))),
        // An iPad's notice as the service writes it, with the service's longest key (a network
        // device's) added.
        sinirda("GercekAttached",
                ham_yuk(xml_sozluk({{"DeviceID", "<integer>1</integer>"},
                                    {"MessageType", "<string>Attached</string>"},
                                    {"Properties", "<dict><key>ConnectionSpeed</key><integer>480000000</integer>"
                                                   "<key>ConnectionType</key><string>USB</string>"
                                                   "<key>DeviceID</key><integer>1</integer>"
                                                   "<key>EscapedFullServicePath</key><string>x</string>"
                                                   "<key>LocationID</key><integer>336592896</integer>"
                                                   "<key>ProductID</key><integer>4779</integer>"
                                                   "<key>SerialNumber</key><string>00008027-000A1D8E3A42002E</string>"
                                                   "<key>USBSerialNumber</key><string>00008027000A1D8E3A42002E</string>"
                                                   "</dict>"}}))),
        // libplist looks every new key of an XML dictionary up among those before it: keys chosen
        // for one bucket of its hash table made a notice of 1 MiB cost a tenth of a second of a core.
        sinir_disi("CakisanAnahtarlar1MiB", ham_yuk(xml_sozluklu(SALDIRI, 1, 2040, 480, true))),
        sinirda("SinirdaSozlukXml", ham_yuk(xml_sozluklu({}, 1, PLIST_EN_COK_OGE, PLIST_EN_UZUN_ANAHTAR))),
        sinir_disi("SiniriAsanOgeXml", ham_yuk(xml_sozluklu({}, 1, PLIST_EN_COK_OGE + 1, 4))),
        sinir_disi("SiniriAsanAnahtarXml", ham_yuk(xml_sozluklu({}, 1, 1, PLIST_EN_UZUN_ANAHTAR + 1))),
        sinirda("SinirdaSozlukIkili", ham_yuk(ikili_sozluklu({}, 1, PLIST_EN_COK_OGE, PLIST_EN_UZUN_ANAHTAR))),
        sinir_disi("SiniriAsanOgeIkili", ham_yuk(ikili_sozluklu({}, 1, PLIST_EN_COK_OGE + 1, 4))),
        sinir_disi("SiniriAsanAnahtarIkili", ham_yuk(ikili_sozluklu({}, 1, 1, PLIST_EN_UZUN_ANAHTAR + 1)))),
    [](const auto& i) { return std::string(i.param.ad); });

TEST(UsbmuxDinleme, BildirimlerSirasiylaSuzulmedenIletilirIkiBicimde) {
  J attached = {{"MessageType", "Attached"}, {"DeviceID", 7},
                {"Properties", {{"ConnectionType", "USB"}, {"SerialNumber", "abc"}}}};
  J detached = {{"MessageType", "Detached"}, {"DeviceID", 4294967296LL}};
  J paired = {{"MessageType", "Paired"}};
  SahteUsbmuxd s(J::array({J::array({OKU, sonuc(0, "ikili"), yanit(attached, "xml"), yanit(detached, "ikili"),
                                      yanit(paired, "xml"), yanit(J::array({1}), "xml")})}));
  auto d = dinle(s.adres());
  ASSERT_FALSE(d.sonuc);
  EXPECT_EQ(d.sonuc.error().mesaj, "usbmuxd: sözlük değil");
  ASSERT_EQ(d.bildirimler.size(), 3u);
  EXPECT_EQ(d.bildirimler[0].metin("MessageType"), "Attached");
  EXPECT_EQ(d.bildirimler[0].sayi("DeviceID"), 7u);
  auto ozellikler = d.bildirimler[0].sozluk("Properties");
  ASSERT_TRUE(ozellikler);
  EXPECT_EQ(ozellikler->metin("ConnectionType"), "USB");
  EXPECT_EQ(d.bildirimler[1].metin("MessageType"), "Detached");
  EXPECT_EQ(d.bildirimler[1].sayi("DeviceID"), 4294967296u);
  EXPECT_EQ(d.bildirimler[2].anahtarlar(), std::vector<std::string>{"MessageType"});
}

// An Attached notice's DeviceID as the listening forwards it; an unreadable notice ends the
// listening.
class UsbmuxAttachedCihazi : public ::testing::TestWithParam<Tamsayi> {};

TEST_P(UsbmuxAttachedCihazi, YalnizSifirIle2Uzeri64Eksi1ArasiSayilir) {
  const auto& t = GetParam();
  SahteUsbmuxd s(J::array({J::array({OKU, sonuc(0), tamsayili_mesaj(t, "Attached", "DeviceID")})}));
  auto d = dinle(s.adres());
  ASSERT_FALSE(d.sonuc);
  if (!t.okunur) {
    EXPECT_EQ(d.sonuc.error(), (UsbmuxHatasi{Tur::Diger, "usbmuxd: plist okunamadı"}));
    EXPECT_TRUE(d.bildirimler.empty());
    return;
  }
  EXPECT_EQ(d.sonuc.error().tur, Tur::BeklenmeyenSon) << d.sonuc.error().mesaj;
  ASSERT_EQ(d.bildirimler.size(), 1u);
  EXPECT_EQ(d.bildirimler[0].metin("MessageType"), "Attached");
  EXPECT_EQ(d.bildirimler[0].sayi("DeviceID"), t.sayi);
}

INSTANTIATE_TEST_SUITE_P(Tablo, UsbmuxAttachedCihazi, ::testing::ValuesIn(TAMSAYILAR),
                         [](const auto& i) { return std::string(i.param.ad); });

TEST(UsbmuxDinleme, ListenReddiVeYanlisYanit) {
  for (J cevap : {sonuc(1), sonuc(1, "ikili"), yanit({{"MessageType", "Attached"}, {"DeviceID", 1}})}) {
    SahteUsbmuxd s(J::array({J::array({OKU, cevap, KAPANIS})}));
    auto d = dinle(s.adres());
    ASSERT_FALSE(d.sonuc);
    EXPECT_EQ(d.sonuc.error(), (UsbmuxHatasi{Tur::Diger, "usbmuxd: dinleme reddedildi"}));
    EXPECT_TRUE(d.bildirimler.empty());
    s.rapor();
    EXPECT_EQ(s.rapor(), (J{{"istemci_kapatti", true}}));
  }
}

TEST(UsbmuxDinleme, AliciGidinceSonrakiBildirimdeBasariylaBiter) {
  J attached = {{"MessageType", "Attached"}, {"DeviceID", 1}};
  SahteUsbmuxd s(J::array({J::array({OKU, sonuc(0), yanit(attached), KAPANIS})}));
  auto [g, a] = ortak::kanal<PlistSozlugu>(std::nullopt);
  { auto birak = std::move(a); }
  EXPECT_TRUE(usbmux_dinle(g, s.adres()));
  s.rapor();
  EXPECT_EQ(s.rapor(), (J{{"istemci_kapatti", true}}));
}

TEST(UsbmuxHizmetYok, IkiIslemDeSistemRetMesajiylaHemenBiter) {
  UsbmuxdAdresi adres{.yerel_soket = {}, .port = ortak::test::bos_port()};
  auto boru = cihaza_baglan(5, 7182, adres);
  ASSERT_FALSE(boru);
  EXPECT_EQ(boru.error().tur, Tur::BaglantiReddedildi);
  EXPECT_EQ(boru.error().mesaj, ortak::sistem_hatasi(ECONNREFUSED));
  auto d = dinle(adres);
  ASSERT_FALSE(d.sonuc);
  EXPECT_EQ(d.sonuc.error(), boru.error());
}

TEST(UsbmuxBoru, Sonuc0SonrasiBaytlarIkiYondeDegismedenVeNagleKapali) {
  // The device's first bytes come in the same segment as the reply: none may be swallowed.
  const std::string ilk = "de5d0003aabbcc";
  SahteUsbmuxd s(J::array({J::array({OKU, J{{"plist", {{"MessageType", "Result"}, {"Number", 0}}},
                                               {"ardindan", ilk}},
                                      J{{"yanki", true}}})}));
  // Long enough for a busy machine to start the fake's reply, short enough to outwait below.
  auto boru = cihaza_baglan(5, 7182, s.adres(), 1s);
  ASSERT_TRUE(boru) << boru.error().mesaj;
  int fd = boru->fd();

  int nodelay = 0;
  socklen_t n = sizeof nodelay;
  ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &n), 0);
  EXPECT_EQ(nodelay, 1);

  auto oku = [&](std::size_t adet) {
    std::vector<std::uint8_t> v(adet);
    std::size_t alinan = 0;
    while (alinan < adet) {
      auto r = ::recv(fd, v.data() + alinan, adet - alinan, 0);
      if (r <= 0) break;
      alinan += static_cast<std::size_t>(r);
    }
    v.resize(alinan);
    return v;
  };
  EXPECT_EQ(oku(7), (std::vector<std::uint8_t>{0xDE, 0x5D, 0x00, 0x03, 0xAA, 0xBB, 0xCC}));

  // Every byte value, usbmux-header look-alikes included, passes through unchanged; long after the
  // Connect reply's time limit the pipe still waits without one.
  std::this_thread::sleep_for(1100ms);
  std::vector<std::uint8_t> veri;
  for (int tur = 0; tur < 200; ++tur)
    for (int b = 0; b < 256; ++b) veri.push_back(static_cast<std::uint8_t>(b ^ tur));
  ASSERT_TRUE(ortak::hepsini_yaz(fd, veri));
  EXPECT_EQ(oku(veri.size()), veri);
  ::shutdown(fd, SHUT_WR);
  EXPECT_TRUE(s.rapor().contains("istek"));
  EXPECT_EQ(s.rapor(), (J{{"yanki", veri.size()}}));
}

TEST(UsbmuxYerelSoket, DosyaVarsaOradanYoksaTcpIle) {
  ortak::test::GeciciKlasor k;
  auto yol = k.yol() / "usbmuxd";
  {
    SahteUsbmuxd s(J::array({J::array({OKU, sonuc(0)})}), yol);
    auto adres = s.adres();
    adres.port = ortak::test::bos_port();  // TCP would be refused: only the local socket can answer
    auto boru = cihaza_baglan(5, 7182, adres);
    ASSERT_TRUE(boru) << boru.error().mesaj;
    EXPECT_TRUE(s.rapor().contains("istek"));
  }
  SahteUsbmuxd tcp(J::array({J::array({OKU, sonuc(0)})}));
  auto adres = tcp.adres();
  adres.yerel_soket = k.yol() / "yok";
  auto boru = cihaza_baglan(5, 7182, adres);
  ASSERT_TRUE(boru) << boru.error().mesaj;
  EXPECT_TRUE(tcp.rapor().contains("istek"));
}
