/*
 * Pins down the JSON behaviour of the device settings and known-device records: defaults for
 * absent members, the exact compact interface text and pretty file text, the exact messages for
 * refused input, and how the record-by-record reader keeps, skips and flags records. Tables of
 * input text and expected result drive most tests, and each failing assertion prints its input
 * text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ekran/ayar_json.hpp"

using namespace ekran;
namespace json = ortak::json;

namespace {

// A parse failure is passed on unchanged, so the tables below see the reader's messages only when
// the text itself is valid JSON.
ortak::Sonuc<CihazAyari> ayar_metinden(std::string_view metin) {
  auto d = json::ayristir(metin);
  if (!d) return std::unexpected(d.error());
  return cihaz_ayari_oku(*d);
}

ortak::Sonuc<Taninan> taninan_metinden(std::string_view metin) { return json::metinden_oku<Taninan>(metin); }

// A key in the 64-digit lower-case hex form that acik documents; only its form matters here.
constexpr std::string_view kAcik = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

}  // namespace

TEST(CihazAyariJson, VarsayilanlarVeArayuzBicimi) {
  auto bos = ayar_metinden("{}");
  ASSERT_TRUE(bos);
  // Every member is absent, so each one takes the default from the struct's own initialiser.
  EXPECT_EQ(*bos, CihazAyari{});
  // Members come out in the order of the KayitTanimi list, enums as their variant names and empty
  // optionals as null.
  EXPECT_EQ(arayuz_metni(*bos),
            R"({"ust_ornekle":false,"kenar_cikis":true,"yerlesim":"Sol","girdi":true,"itme":"Orta",)"
            R"("ctrl_komut":true,"serit":true,"cozunurluk":null,"hz":null,"kayma":null,"kalite":"EnIyi",)"
            R"("pil_tasarrufu":true,"ayna":false,"pano":true})");

  // Positional initialisation in member order, with every member set away from its default, so the
  // round trip below catches any member that is dropped or swapped.
  CihazAyari dolu{true, false, Yerlesim::Alt, false, Itme::Guclu, false, false, std::pair{2732u, 2048u},
                  120u, 1000, Kalite::PilTasarrufu, false, true, false};
  EXPECT_EQ(arayuz_metni(dolu),
            R"({"ust_ornekle":true,"kenar_cikis":false,"yerlesim":"Alt","girdi":false,"itme":"Guclu",)"
            R"("ctrl_komut":false,"serit":false,"cozunurluk":[2732,2048],"hz":120,"kayma":1000,)"
            R"("kalite":"PilTasarrufu","pil_tasarrufu":false,"ayna":true,"pano":false})");
  EXPECT_EQ(ayar_metinden(arayuz_metni(dolu)), dolu);
}

TEST(CihazAyariJson, KabulEdilenGirdiler) {
  struct Durum {
    std::string metin;
    CihazAyari beklenen;
  };
  // Starts from the defaults and applies one change, so each row states only what differs.
  auto ile = [](auto degistir) {
    CihazAyari a;
    degistir(a);
    return a;
  };
  // Accepted forms include a unit variant written as an object with a null value, the largest u16
  // and u32 values, an array that fills the leading members in order and leaves the rest at their
  // defaults, and an unknown member, which is ignored.
  const std::vector<Durum> tablo{
      {R"({"yerlesim": {"Ust": null}})", ile([](CihazAyari& a) { a.yerlesim = Yerlesim::Ust; })},
      {R"({"yerlesim": "Sag", "itme": "Hafif", "kalite": "Dengeli"})", ile([](CihazAyari& a) {
         a.yerlesim = Yerlesim::Sag;
         a.itme = Itme::Hafif;
         a.kalite = Kalite::Dengeli;
       })},
      {R"({"kayma": 65535})", ile([](CihazAyari& a) { a.kayma = 65535; })},
      {R"({"hz": null, "kayma": null, "cozunurluk": null})", CihazAyari{}},
      {R"({"hz": 4294967295, "cozunurluk": [0, 4294967295]})", ile([](CihazAyari& a) {
         a.hz = 4294967295u;
         a.cozunurluk = std::pair{0u, 4294967295u};
       })},
      {"[true]", ile([](CihazAyari& a) { a.ust_ornekle = true; })},
      {R"({"renk": "#00ff00", "pano": false})", ile([](CihazAyari& a) { a.pano = false; })},
  };
  for (auto& d : tablo) {
    auto r = ayar_metinden(d.metin);
    ASSERT_TRUE(r) << d.metin << ": " << r.error().mesaj;
    EXPECT_EQ(*r, d.beklenen) << d.metin;
  }
}

TEST(CihazAyariJson, Retler) {
  struct Durum {
    std::string metin;
    std::string mesaj;
  };
  // Variant names are case-sensitive. Numbers must fit the member's width, and 60.0 is refused
  // even though it is whole. A pair needs exactly two elements, with different messages for too
  // few and too many. A non-optional bool refuses null, and a repeated member is refused. The
  // positional form allows at most the 14 members, so 15 elements fail.
  const std::vector<Durum> tablo{
      {R"({"yerlesim": "sag"})", "unknown variant `sag`, expected one of `Sol`, `Sag`, `Ust`, `Alt`"},
      {R"({"yerlesim": {"Ust": 1}})", "invalid type: integer `1`, expected unit variant"},
      {R"({"kalite": "enIyi"})", "unknown variant `enIyi`, expected one of `PilTasarrufu`, `Dengeli`, `EnIyi`"},
      {R"({"itme": 1})", "invalid type: integer `1`, expected enum Itme"},
      {R"({"kayma": 65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"kayma": -1})", "invalid value: integer `-1`, expected u16"},
      {R"({"hz": 60.0})", "invalid type: floating point `60.0`, expected u32"},
      {R"({"hz": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"cozunurluk": [1920]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"cozunurluk": [1920, 1080, 60]})", "invalid length 3, expected fewer elements in array"},
      {R"({"girdi": null})", "invalid type: null, expected a boolean"},
      {R"({"girdi": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"pano": true, "pano": false})", "duplicate field `pano`"},
      {R"("Sol")", R"(invalid type: string "Sol", expected struct CihazAyari)"},
      {"[false, true, \"Sol\", true, \"Orta\", true, true, null, null, null, \"EnIyi\", true, false, true, true]",
       "invalid length 15, expected fewer elements in array"},
  };
  for (auto& d : tablo) {
    auto r = ayar_metinden(d.metin);
    ASSERT_FALSE(r) << d.metin;
    EXPECT_EQ(r.error().mesaj, d.mesaj) << d.metin;
  }
}

TEST(CihazAyariJson, ArayuzOkuyucusuCerceveninAyristirdigiDegeriOkur) {
  // A value parsed by nlohmann and converted with nlohmann_den reads the same as one from
  // ayristir, including the refusal of a float for a u32.
  auto j = nlohmann::json::parse(R"({"yerlesim": "Ust", "kayma": 500, "hz": null})");
  auto r = cihaz_ayari_oku(json::nlohmann_den(j).value());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->yerlesim, Yerlesim::Ust);
  EXPECT_EQ(r->kayma, 500);
  EXPECT_EQ(cihaz_ayari_oku(json::nlohmann_den(nlohmann::json::parse(R"({"hz": 60.0})")).value()).error().mesaj,
            "invalid type: floating point `60.0`, expected u32");
}

TEST(TaninanJson, EksikUyelerVarsayilanAlirVeHepsiYazilir) {
  // Only ad and acik are required; the unknown member renk is dropped on reading and never written
  // back.
  auto r = taninan_metinden(R"({"acik": "ab", "ad": "Tablet", "renk": "mavi"})");
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(*r, (Taninan{.ad = "Tablet", .acik = "ab"}));
  auto yazilan = json::sikisik_metin(json::yaz(*r));
  // The input gave acik first, yet the output starts with ad: members are written in declaration
  // order, not input order.
  EXPECT_EQ(yazilan.substr(0, yazilan.find("\"ayar\":")), R"({"ad":"Tablet","acik":"ab",)");
  // An absent son or panel is written as null and an empty yerler as {}.
  EXPECT_EQ(yazilan.substr(yazilan.find("\"tur\":")), R"("tur":"Diger","son":null,"panel":null,"yerler":{}})");
  EXPECT_EQ(yazilan.find("renk"), std::string::npos);

  // Four positional elements fill ad, acik, ayar (itself positional, [true]) and tur; the rest
  // keep their defaults.
  auto dizi = taninan_metinden(R"(["Tablet", "ab", [true], "Ios"])");
  ASSERT_TRUE(dizi) << dizi.error().mesaj;
  EXPECT_EQ(dizi->tur, CihazTuru::Ios);
  EXPECT_TRUE(dizi->ayar.ust_ornekle);

  // A repeated key inside the yerler map is not refused, unlike a repeated struct member: the
  // later profile wins, so hz is 60.
  auto yerler = taninan_metinden(R"({"ad": "", "acik": "", "yerler": {"ev": {"hz": 30}, "ev": {"hz": 60}}})");
  ASSERT_TRUE(yerler) << yerler.error().mesaj;
  EXPECT_EQ(yerler->yerler.size(), 1u);
  EXPECT_EQ(yerler->yerler.at("ev").hz, 60u);
}

TEST(TaninanJson, Retler) {
  struct Durum {
    std::string metin;
    std::string mesaj;
  };
  // ayar is not optional, so null is refused. The positional form of Taninan needs all 7 elements
  // and allows no 8th. An error inside a yerler profile surfaces with the same message as at the
  // top level.
  const std::vector<Durum> tablo{
      {R"({"ad": "", "acik": "", "tur": "iOS"})",
       "unknown variant `iOS`, expected one of `Diger`, `Windows`, `Android`, `Mac`, `Ios`, `Harmony`"},
      {R"({"ad": "", "acik": "", "ayar": null})", "invalid type: null, expected struct CihazAyari"},
      {R"({"ad": ""})", "missing field `acik`"},
      {R"({"acik": ""})", "missing field `ad`"},
      {R"({"ad": "", "acik": "", "acik": ""})", "duplicate field `acik`"},
      {R"({"ad": 5, "acik": ""})", "invalid type: integer `5`, expected a string"},
      {R"(["Tablet"])", "invalid length 1, expected struct Taninan with 7 elements"},
      {R"(["", "", {}, "Diger", null, null, {}, 0])", "invalid length 8, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct Taninan"},
      {R"({"ad": "", "acik": "", "son": [1, 2]})", "invalid length 2, expected a tuple of size 3"},
      {R"({"ad": "", "acik": "", "panel": [1, 2, 3, 65536]})", "invalid value: integer `65536`, expected u16"},
      {R"({"ad": "", "acik": "", "panel": [1, 2, 3, 4, 5]})", "invalid length 5, expected fewer elements in array"},
      {R"({"ad": "", "acik": "", "yerler": {"ev": {"yerlesim": "ust"}}})",
       "unknown variant `ust`, expected one of `Sol`, `Sag`, `Ust`, `Alt`"},
      {R"({"ad": "", "acik": "", "yerler": []})", "invalid type: sequence, expected a map"},
  };
  for (auto& d : tablo) {
    auto r = taninan_metinden(d.metin);
    ASSERT_FALSE(r) << d.metin;
    EXPECT_EQ(r.error().mesaj, d.mesaj) << d.metin;
  }
}

TEST(TaninanJson, DosyaBicimiBaytBayt) {
  // Every member is set, so the expected text below covers each member's pretty form.
  Taninan tam{
      .ad = "Ayşe’nin iPad’i",
      .acik = std::string(kAcik),
      .ayar = CihazAyari{.yerlesim = Yerlesim::Sag, .cozunurluk = std::pair{2732u, 2048u}, .kayma = 250},
      .tur = CihazTuru::Ios,
      .son = SonKip{2732, 2048, 120},
      .panel = Panel{2732, 2048, 120, 264},
      .yerler = {{"ev", CihazAyari{.hz = 60}}, {"Ofis", CihazAyari{.pano = false}}},
  };
  Taninan yalin{.ad = "Tab", .acik = std::string(kAcik)};
  // Builds the expected pretty text of one settings object at a given indent; only the six members
  // that vary between uses are parameters.
  auto ayar = [](std::string_view girinti, std::string_view yerlesim, std::string_view cozunurluk,
                 std::string_view hz, std::string_view kayma, std::string_view pano) {
    std::string s;
    auto satir = [&](std::string_view ad, std::string_view deger, bool son = false) {
      // One member per line, two spaces deeper than the object's brace, with a comma on every line
      // but the last.
      s += fmt::format("{}  \"{}\": {}{}\n", girinti, ad, deger, son ? "" : ",");
    };
    s += "{\n";
    satir("ust_ornekle", "false");
    satir("kenar_cikis", "true");
    satir("yerlesim", yerlesim);
    satir("girdi", "true");
    satir("itme", "\"Orta\"");
    satir("ctrl_komut", "true");
    satir("serit", "true");
    satir("cozunurluk", cozunurluk);
    satir("hz", hz);
    satir("kayma", kayma);
    satir("kalite", "\"EnIyi\"");
    satir("pil_tasarrufu", "true");
    satir("ayna", "false");
    satir("pano", pano, true);
    s += fmt::format("{}}}", girinti);
    return s;
  };
  // Two-space indent, arrays with one element per line, and non-ASCII text kept as raw UTF-8.
  // yerler lists "Ofis" before "ev" because the map orders keys by byte, and 'O' (0x4F) sorts
  // before 'e' (0x65).
  auto beklenen =
      "[\n"
      "  {\n"
      "    \"ad\": \"Ayşe’nin iPad’i\",\n"
      "    \"acik\": \"" + std::string(kAcik) + "\",\n"
      "    \"ayar\": " + ayar("    ", "\"Sag\"", "[\n        2732,\n        2048\n      ]", "null", "250", "true") + ",\n"
      "    \"tur\": \"Ios\",\n"
      "    \"son\": [\n      2732,\n      2048,\n      120\n    ],\n"
      "    \"panel\": [\n      2732,\n      2048,\n      120,\n      264\n    ],\n"
      "    \"yerler\": {\n"
      "      \"Ofis\": " + ayar("      ", "\"Sol\"", "null", "null", "null", "false") + ",\n"
      "      \"ev\": " + ayar("      ", "\"Sol\"", "null", "60", "null", "true") + "\n"
      "    }\n"
      "  },\n"
      "  {\n"
      "    \"ad\": \"Tab\",\n"
      "    \"acik\": \"" + std::string(kAcik) + "\",\n"
      "    \"ayar\": " + ayar("    ", "\"Sol\"", "null", "null", "null", "true") + ",\n"
      "    \"tur\": \"Diger\",\n"
      "    \"son\": null,\n"
      "    \"panel\": null,\n"
      "    \"yerler\": {}\n"
      "  }\n"
      "]";
  auto metin = taninanlar_metni({tam, yalin});
  EXPECT_EQ(metin, beklenen);
  // The strict file reader turns the exact file text back into the same two records.
  EXPECT_EQ(taninanlar_oku(metin), (std::vector<Taninan>{tam, yalin}));
  // An empty list is written on one line, with no inner newline.
  EXPECT_EQ(taninanlar_metni({}), "[]");
}

TEST(TaninanJson, DosyaOkuyucusu) {
  // Whitespace around the array is accepted, but any trailing text or an empty input is refused.
  EXPECT_EQ(taninanlar_oku(" [] \n"), std::vector<Taninan>{});
  EXPECT_FALSE(taninanlar_oku("[] x"));
  EXPECT_FALSE(taninanlar_oku(""));
  EXPECT_EQ(taninanlar_oku("{}").error().mesaj, "invalid type: map, expected a sequence");
  // One refused record refuses the whole list.
  EXPECT_FALSE(taninanlar_oku(R"([{"ad": "a", "acik": "b"}, {"ad": "c", "acik": "d", "tur": "iOS"}])"));
}

TEST(TaninanJson, KayitKayitOkuma) {
  auto a = Taninan{.ad = "A", .acik = "a"};
  auto b = Taninan{.ad = "B", .acik = "b", .tur = CihazTuru::Android};
  // The compact texts of a and b come from the writer itself, so the rows below can splice them
  // into damaged files.
  auto ka = json::sikisik_metin(json::yaz(a)), kb = json::sikisik_metin(json::yaz(b));
  // A bad record inside a whole array is skipped and counted. Trailing text, a cut or an empty
  // element make the parser refuse the text, so pieces are read one by one: a record cut off after
  // its end is still kept, one cut inside it counts as skipped, an empty element is neither kept
  // nor counted, and each non-record value (string, number, null) counts once. Each of these cases
  // leaves tam false.
  struct Durum {
    std::string metin;
    std::vector<Taninan> cihazlar;
    std::size_t atlanan;
    bool tam;
  } tablo[] = {
      {"[]", {}, 0, true},
      {"[" + ka + "," + kb + "]", {a, b}, 0, true},
      {"[" + ka + R"(,{"ad":5,"acik":7},)" + kb + "]", {a, b}, 1, false},
      {"[" + ka + "," + kb + "] fazlalik", {a, b}, 0, false},
      {"[" + ka + "," + kb, {a, b}, 0, false},                                 // cut after a record
      {"[" + ka + "," + kb.substr(0, 10), {a}, 1, false},                      // cut inside one
      {"[" + ka + ",," + kb + "]", {a, b}, 0, false},                          // an empty element
      {"[" + ka + R"(, "metin", 5, null,)" + kb + "]", {a, b}, 3, false},     // values that are no record
      {R"({"ad":"A","acik":"a"})", {}, 0, false},
      {"", {}, 0, false},
  };
  for (auto& d : tablo) {
    auto o = taninanlar_kayit_kayit_oku(d.metin);
    EXPECT_EQ(o.cihazlar, d.cihazlar) << d.metin;
    EXPECT_EQ(o.atlanan, d.atlanan) << d.metin;
    EXPECT_EQ(o.tam, d.tam) << d.metin;
  }
}

TEST(TurAdlari, JsonAdlari) {
  // varyant_adi gives the same names that the JSON writer puts in quotes, as the EkranKipi check
  // at the end shows.
  EXPECT_EQ(varyant_adi(Yerlesim::Ust), "Ust");
  EXPECT_EQ(varyant_adi(Kalite::PilTasarrufu), "PilTasarrufu");
  EXPECT_EQ(varyant_adi(Itme::Guclu), "Guclu");
  EXPECT_EQ(varyant_adi(CihazTuru::Harmony), "Harmony");
  EXPECT_EQ(varyant_adi(EkranKipi::Dokunmatik), "Dokunmatik");
  EXPECT_EQ(varyant_adi(Kodek::H264), "H264");
  EXPECT_EQ(varyant_adi(Kodek::Hevc), "Hevc");
  EXPECT_EQ(json::sikisik_metin(json::yaz(EkranKipi::Ayna)), R"("Ayna")");
}
