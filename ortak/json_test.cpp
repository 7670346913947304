/*
 * Exercises the strict reader and the two writers of ortak::json through their results alone.
 * ayristir is checked for keeping number kinds and repeated member names, for refusing non-JSON
 * with a line and column, and for its 128-level depth limit; dizi_parcalari for splitting a
 * top-level array without parsing it. The writers are checked against exact file and compact
 * texts. Ornek and Renk are registered through KayitTanimi and Varyantlar so that the record
 * reader can round-trip them, fill defaults and produce each refusal message, including for values
 * built by nlohmann::json.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ortak/json_bicim.hpp"

using namespace ortak;
using namespace ortak::json;

namespace {

// Names in Varyantlar<Renk> below are listed in enumerator order, since the reader returns a
// name's index in that list.
enum class Renk { Kirmizi, Yesil, Mavi };

// One field for each kind the record reader handles. The defaults sayi = 7 and renk = Yesil are
// what absent members keep in the round-trip tests.
struct Ornek {
  std::string ad;
  std::uint8_t sayi = 7;
  std::optional<std::uint16_t> secimli;
  std::map<std::string, std::uint64_t> harita;
  Renk renk = Renk::Yesil;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cift;
  std::vector<bool> bayraklar;
  std::int32_t isaretli = 0;
  double kesirli = 0;
  bool operator==(const Ornek&) const = default;
};

}  // namespace

// `tur` supplies the "enum Renk" in the refusal for a non-name value. The order of `adlar` is the
// order printed in "expected one of `Kirmizi`, `Yesil`, `Mavi`".
template <>
struct ortak::json::Varyantlar<Renk> {
  static constexpr std::string_view tur = "Renk";
  static constexpr std::array<std::string_view, 3> adlar{"Kirmizi", "Yesil", "Mavi"};
};

// Only `ad` is required, so "{}" is refused with "missing field `ad`". The order of the nine
// fields is the positional order of the array form, and nine is the count in "expected struct
// Ornek with 9 elements".
template <>
struct ortak::json::KayitTanimi<Ornek> {
  static constexpr std::string_view ad = "Ornek";
  static constexpr std::array alanlar{
      alan<&Ornek::ad>("ad", true), alan<&Ornek::sayi>("sayi"),   alan<&Ornek::secimli>("secimli"),
      alan<&Ornek::harita>("harita"), alan<&Ornek::renk>("renk"),   alan<&Ornek::cift>("cift"),
      alan<&Ornek::bayraklar>("bayraklar"), alan<&Ornek::isaretli>("isaretli"), alan<&Ornek::kesirli>("kesirli"),
  };
};

// 18446744073709551615 is 2^64-1 and still fits as unsigned, while one more overflows and is kept
// as Kesirli. -0 cannot be signed because signed values are always below zero, so it too stays
// Kesirli with its text. The second "a" is kept as a separate member after the first.
TEST(JsonAyristir, SayiTurleriVeTekrarlananUyeKorunur) {
  auto d = ayristir(R"( {"a": [0, 18446744073709551615, -1, -0, 1.0, 1e2, 18446744073709551616], "a": "ğ"} )");
  ASSERT_TRUE(d) << d.error().mesaj;
  auto* nesne = d->al<Deger::Nesne>();
  ASSERT_TRUE(nesne);
  ASSERT_EQ(nesne->size(), 2u);
  EXPECT_EQ((*nesne)[1], (Uye{"a", Deger{std::string("ğ")}}));
  auto& dizi = *(*nesne)[0].deger.al<Deger::Dizi>();
  ASSERT_EQ(dizi.size(), 7u);
  EXPECT_EQ(dizi[0], Deger{std::uint64_t{0}});
  EXPECT_EQ(dizi[1], Deger{std::uint64_t{18446744073709551615u}});
  EXPECT_EQ(dizi[2], Deger{std::int64_t{-1}});
  EXPECT_EQ(dizi[3].al<Kesirli>()->ham, "-0");
  EXPECT_EQ(dizi[4].al<Kesirli>()->ham, "1.0");
  EXPECT_EQ(dizi[5].al<Kesirli>()->ham, "1e2");
  EXPECT_EQ(dizi[6].al<Kesirli>()->ham, "18446744073709551616");
}

// Refused in turn: empty or blank text, trailing content, trailing commas, an invalid UTF-8 byte,
// a lone high surrogate, a comment, a leading zero, an exponent beyond double range, single
// quotes, a raw control character and a truncated literal.
TEST(JsonAyristir, JsonOlmayanMetinReddedilir) {
  for (std::string metin : {"", "  ", "[1] x", "[1] [2]", "[1,]", "{\"a\":1,}", "\"\xFF\"", "\"\\ud800\"",
                            "// yorum\n[]", "[01]", "[1e400]", "{'a':1}", "[\"\x01\"]", "nul"}) {
    EXPECT_FALSE(ayristir(metin)) << metin;
  }
  EXPECT_TRUE(ayristir(" [ ] \n\t\r"));
  EXPECT_TRUE(ayristir("\xEF\xBB\xBF[]"));  // as Windows editors save it
  // In "[1] x" the stray x is the fifth byte, hence column 5. The message must not carry the
  // nlohmann exception prefix.
  auto r = ayristir("[1] x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj.find("[json.exception"), std::string::npos) << r.error().mesaj;
  EXPECT_NE(r.error().mesaj.find("line 1, column 5"), std::string::npos) << r.error().mesaj;
}

// The whole std::string, embedded NUL included, reaches the parser, and the NUL is reported where
// it stands. For example, `{"a": 1}` is 8 bytes, so the NUL after it is column 9.
TEST(JsonAyristir, NulBaytiMetniBitirmez) {
  using namespace std::string_literals;
  struct Durum { std::string metin; std::string yer; };
  for (auto& c : std::vector<Durum>{
           {"[1]\0"s, "line 1, column 4"},
           {"{\"a\": 1}\0{\"a\": 2}"s, "line 1, column 9"},
           {"[1]\n \0 x"s, "line 2, column 2"},
           {"[\0 1]"s, "line 1, column 2"},
           {"[\"a\0b\"]"s, "line 1, column 4"},
       }) {
    auto r = ayristir(c.metin);
    ASSERT_FALSE(r) << c.yer;
    EXPECT_NE(r.error().mesaj.find(c.yer), std::string::npos) << r.error().mesaj;
  }
}

// 128 nested arrays are accepted and 129 refused with this exact message. A nesting of 100000 must
// also fail rather than be accepted.
TEST(JsonAyristir, DerinlikSiniri) {
  auto ic_ice = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(ayristir(ic_ice(128)));
  auto r = ayristir(ic_ice(129));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "recursion limit exceeded");
  EXPECT_FALSE(ayristir(ic_ice(100000)));
}

// Each row gives the input, the element texts expected, and whether the array was complete.
TEST(JsonAyristir, DiziOgeleriAyriAyriBulunur) {
  using namespace std::string_literals;
  using V = std::vector<std::string_view>;
  auto nul = "[1, \"a\0b\", 3]"s;
  std::string derin = "[1, " + std::string(200, '[') + std::string(200, ']') + ", 3]";
  struct Durum {
    std::string_view metin;
    V ogeler;
    bool tam;
  } tablo[] = {
      {"[]", {}, true},
      {" \xEF\xBB\xBF[ ]", {}, false},  // a mark only at the very start
      {"\xEF\xBB\xBF [ ] \n", {}, true},
      {R"([1, {"a": [2, "]"]}, "x,\"y"] )", {"1", R"({"a": [2, "]"]})", R"("x,\"y")"}, true},
      {"[1,,2]", {"1", "2"}, false},
      {"[1,]", {"1"}, false},
      {"[1, 2] x", {"1", "2"}, false},
      {"[1, {\"a\": 2", {"1", "{\"a\": 2"}, false},  // cut short
      {"[1, \"abc", {"1", "\"abc"}, false},
      {"[1} 2]", {"1"}, false},
      {"{\"a\": [1]}", {}, false},
      {"", {}, false},
      {nul, {"1", std::string_view(nul).substr(4, 5), "3"}, true},
      {derin, {"1", std::string_view(derin).substr(4, 400), "3"}, true},
  };
  // Elements are compared as string_views, so the text and length of each slice must match
  // exactly.
  for (auto& d : tablo) {
    auto p = dizi_parcalari(d.metin);
    EXPECT_EQ(p.ogeler, d.ogeler) << d.metin;
    EXPECT_EQ(p.tam, d.tam) << d.metin;
  }
}

TEST(JsonYaz, DosyaVeSikisikBicim) {
  auto j = nlohmann::ordered_json::object();
  j["z"] = 1920.0;
  j["a"] = nlohmann::ordered_json::array();
  j["bos"] = nlohmann::ordered_json::object();
  j["ic"] = {{"x", nullptr}, {"y", nlohmann::ordered_json::array({1, -2, 0.5})}};
  j["metin"] = metin_degeri("ğ\"\n\x01/\xFF");
  EXPECT_EQ(dosya_metni(j),
            "{\n"
            "  \"z\": 1920.0,\n"
            "  \"a\": [],\n"
            "  \"bos\": {},\n"
            "  \"ic\": {\n"
            "    \"x\": null,\n"
            "    \"y\": [\n"
            "      1,\n"
            "      -2,\n"
            "      0.5\n"
            "    ]\n"
            "  },\n"
            "  \"metin\": \"ğ\\\"\\n\\u0001/\xEF\xBF\xBD\"\n"
            "}");
  EXPECT_EQ(sikisik_metin(j),
            R"({"z":1920.0,"a":[],"bos":{},"ic":{"x":null,"y":[1,-2,0.5]},"metin":"ğ\"\n\u0001/)"
            "\xEF\xBF\xBD\"}");
  EXPECT_EQ(dosya_metni(nlohmann::ordered_json::array()), "[]");
}

// 255, 65535 and 2^64-1 are the upper bounds of the u8, u16 and u64 fields. Each record is written
// and read back in both layouts.
TEST(JsonKayit, NesneVeDiziBicimiOkunurVeYazilir) {
  Ornek tam{"ad", 255, 65535, {{"a", 1}, {"b", 18446744073709551615u}}, Renk::Mavi, std::pair{1u, 2u},
            {true, false}, -5, 2.5};
  auto metin = dosya_metni(yaz(tam));
  EXPECT_EQ(metinden_oku<Ornek>(metin), tam) << metin;
  EXPECT_EQ(metinden_oku<Ornek>(sikisik_metin(yaz(tam))), tam);

  // Absent members keep the defaults; unknown ones are skipped; members come in any order.
  EXPECT_EQ(metinden_oku<Ornek>(R"({"renk": "Kirmizi", "bilinmeyen": {"x": [1, 2]}, "ad": "x"})"),
            (Ornek{.ad = "x", .renk = Renk::Kirmizi}));
  // By position; missing trailing fields keep their defaults.
  EXPECT_EQ(metinden_oku<Ornek>(R"(["x", 3, null, {"k": 1, "k": 2}])"),
            (Ornek{.ad = "x", .sayi = 3, .harita = {{"k", 2}}}));
  // An enumeration may be an object with one member whose value is null.
  EXPECT_EQ(metinden_oku<Ornek>(R"({"ad": "", "renk": {"Mavi": null}})")->renk, Renk::Mavi);
  // The fields of an unknown member may repeat; they are not the record's.
  EXPECT_TRUE(metinden_oku<Ornek>(R"({"ad": "", "x": 1, "x": 2})"));
}

// Notes on the rows: -0, 1.0 and 1e0 count as floating point even where their value is integral,
// and 2^64 is floating point for u64. An enumeration object whose value is not null asks for a
// unit variant. A tuple that is too short and one that is too long get different messages.
TEST(JsonKayit, RetMesajlari) {
  struct Durum {
    std::string metin;
    std::string mesaj;
  };
  const std::vector<Durum> tablo{
      {R"("x")", R"(invalid type: string "x", expected struct Ornek)"},
      {"null", "invalid type: null, expected struct Ornek"},
      {"7", "invalid type: integer `7`, expected struct Ornek"},
      {"{}", "missing field `ad`"},
      {R"({"ad": "a", "ad": "b"})", "duplicate field `ad`"},
      {R"({"ad": null})", "invalid type: null, expected a string"},
      {R"({"ad": "", "sayi": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"ad": "", "sayi": -1})", "invalid value: integer `-1`, expected u8"},
      {R"({"ad": "", "sayi": -0})", "invalid type: floating point `-0`, expected u8"},
      {R"({"ad": "", "sayi": 1.0})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"ad": "", "sayi": 1e0})", "invalid type: floating point `1e0`, expected u8"},
      {R"({"ad": "", "sayi": true})", "invalid type: boolean `true`, expected u8"},
      {R"({"ad": "", "sayi": null})", "invalid type: null, expected u8"},
      {R"({"ad": "", "secimli": 65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"ad": "", "harita": {"a": 18446744073709551616}})",
       "invalid type: floating point `18446744073709551616`, expected u64"},
      {R"({"ad": "", "harita": []})", "invalid type: sequence, expected a map"},
      {R"({"ad": "", "renk": "mavi"})", "unknown variant `mavi`, expected one of `Kirmizi`, `Yesil`, `Mavi`"},
      {R"({"ad": "", "renk": {"Mavi": 1}})", "invalid type: integer `1`, expected unit variant"},
      {R"({"ad": "", "renk": {"Nane": null}})",
       "unknown variant `Nane`, expected one of `Kirmizi`, `Yesil`, `Mavi`"},
      {R"({"ad": "", "renk": {}})", "invalid value: map, expected map with a single key"},
      {R"({"ad": "", "renk": {"Mavi": null, "Yesil": null}})", "invalid value: map, expected map with a single key"},
      {R"({"ad": "", "renk": 2})", "invalid type: integer `2`, expected enum Renk"},
      {R"({"ad": "", "cift": [1]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"ad": "", "cift": [1, 2, 3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"ad": "", "cift": {}})", "invalid type: map, expected a tuple of size 2"},
      {R"({"ad": "", "bayraklar": {}})", "invalid type: map, expected a sequence"},
      {R"({"ad": "", "isaretli": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"ad": "", "isaretli": -2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"ad": "", "kesirli": "1"})", R"(invalid type: string "1", expected f64)"},
      {"[]", "invalid length 0, expected struct Ornek with 9 elements"},
      {R"(["", 1, null, {}, "Mavi", null, [], 0, 0, 0])", "invalid length 10, expected fewer elements in array"},
      {R"([5])", "invalid type: integer `5`, expected a string"},
  };
  // Each row must fail with exactly its message, the first refusal met while reading.
  for (auto& d : tablo) {
    auto r = metinden_oku<Ornek>(d.metin);
    ASSERT_FALSE(r) << d.metin;
    EXPECT_EQ(r.error().mesaj, d.mesaj) << d.metin;
  }
}

// -2147483648 is the i32 minimum and must pass. An integer written for the f64 field is accepted
// as -1.0.
TEST(JsonKayit, IsaretliVeKesirliSinirlar) {
  auto r = metinden_oku<Ornek>(R"({"ad": "", "isaretli": -2147483648, "kesirli": -1})");
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(r->isaretli, -2147483648);
  EXPECT_EQ(r->kesirli, -1.0);
}

// nlohmann_den keeps the library's number kinds. A 1.0 stored as a float is still refused for u8,
// while a signed 9 fits because it is not negative.
TEST(JsonKayit, BaskaKutuphaneninAyristirdigiDeger) {
  auto j = nlohmann::json::parse(R"({"ad": "x", "sayi": 3, "isaretli": -4, "kesirli": 0.25, "renk": "Mavi"})");
  EXPECT_EQ(oku<Ornek>(nlohmann_den(j).value()),
            (Ornek{.ad = "x", .sayi = 3, .renk = Renk::Mavi, .isaretli = -4, .kesirli = 0.25}));
  EXPECT_EQ(oku<Ornek>(nlohmann_den(nlohmann::json{{"ad", ""}, {"sayi", 1.0}}).value()).error().mesaj,
            "invalid type: floating point `1.0`, expected u8");
  // A non-negative integer built as a signed one is still an integer that fits.
  EXPECT_EQ(oku<Ornek>(nlohmann_den(nlohmann::json{{"ad", ""}, {"sayi", std::int64_t{9}}}).value())->sayi, 9);
}

TEST(JsonKayit, BaskaKutuphaneninDegerindeDerinlikSiniri) {
  // Starts from one empty array and wraps it n-1 times, giving n levels. So 128 passes and 129
  // fails with the parser's message.
  auto ic_ice = [](std::size_t n) {
    auto j = nlohmann::json::array();
    for (std::size_t i = 1; i < n; ++i) j = nlohmann::json::array({std::move(j)});
    return j;
  };
  EXPECT_TRUE(nlohmann_den(ic_ice(128)));
  auto r = nlohmann_den(ic_ice(129));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "recursion limit exceeded");
}
