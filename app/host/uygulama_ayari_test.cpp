/*
 * Checks which texts the settings parser accepts or refuses, the exact file text, and the store.
 * For the store it covers folder creation and mode, the set-aside of a refused file, a failed
 * write leaving memory alone, and concurrent writers agreeing with the file.
 */
#include "app/host/uygulama_ayari.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace app;
namespace fs = std::filesystem;

namespace {

// The default settings in file form: two-space indent, fields in declaration order, no trailing
// newline; shared by the format test and the set-aside test.
const char* VARSAYILAN_METIN = R"({
  "vurgu": "#FF8A3D",
  "ag_gorunur": true,
  "acilis": true,
  "ad": "",
  "en_cok_tablet": 1,
  "ag_adlari": {},
  "son_surum": "",
  "otomatik_guncelle": true
})";

}  // namespace

TEST(UygulamaAyari, Okuma) {
  auto yesil = [] {
    UygulamaAyari a;
    a.vurgu = "#2ECC71";
    return a;
  }();
  auto uc_tablet = [] {
    UygulamaAyari a;
    a.en_cok_tablet = 3;
    return a;
  }();
  // An array fills fields in declaration order, so ["#123456", false] sets vurgu and ag_gorunur
  // and leaves the other six at their defaults.
  auto dizi = [] {
    UygulamaAyari a;
    a.vurgu = "#123456";
    a.ag_gorunur = false;
    return a;
  }();
  // The page's text lists the keys in another order; both sides are std::map, so the comparison
  // ignores key order.
  auto adli = [] {
    UygulamaAyari a;
    a.ag_adlari = {{"10.0.0", "İş"}, {"192.168.1", "Ev"}};
    return a;
  }();
  // An empty ayar means the text must be refused.
  struct Durum { const char* metin; std::optional<UygulamaAyari> ayar; };
  // Refusals: a string for a bool, a key given twice, 256 beyond uint8_t's range, a number as a
  // map value, nine array items for eight fields, and non-JSON or empty text.
  for (auto& d : std::vector<Durum>{
           {R"({"vurgu": "#2ECC71"})", yesil},
           {R"({"vurgu": "#2ECC71", "tema": "koyu"})", yesil},
           {R"({"en_cok_tablet": 3})", uc_tablet},
           {R"(["#123456", false])", dizi},
           {R"({"ag_adlari": {"192.168.1": "Ev", "10.0.0": "İş"}})", adli},
           {"{}", UygulamaAyari{}},
           {R"({"ag_gorunur": "evet"})", std::nullopt},
           {R"({"vurgu": "#000000", "vurgu": "#FFFFFF"})", std::nullopt},
           {R"({"en_cok_tablet": 256})", std::nullopt},
           {R"({"ag_adlari": {"192.168.1": 5}})", std::nullopt},
           {R"(["#1", true, true, "", 1, {}, "", true, 9])", std::nullopt},
           {"uygulama", std::nullopt},
           {"", std::nullopt},
       }) {
    auto a = uygulama_ayari_oku(d.metin);
    if (d.ayar) {
      ASSERT_TRUE(a) << d.metin << ": " << a.error().mesaj;
      EXPECT_EQ(*a, *d.ayar) << d.metin;
    } else {
      EXPECT_FALSE(a) << d.metin;
    }
  }
  // A number where an object belongs: the error text must name the expected type.
  auto tur = uygulama_ayari_oku("5");
  ASSERT_FALSE(tur);
  EXPECT_NE(tur.error().mesaj.find("struct UygulamaAyari"), std::string::npos) << tur.error().mesaj;
}

TEST(UygulamaAyari, DosyaBicimi) {
  EXPECT_EQ(uygulama_ayari_metni({}), VARSAYILAN_METIN);
  UygulamaAyari a;
  a.ad = "Ofis PC";
  // Keys given out of order are written sorted, since std::map orders them.
  a.ag_adlari = {{"192.168.1", "Ev"}, {"10.0.0", "İş"}};
  a.son_surum = "0.1.0";
  a.otomatik_guncelle = false;
  EXPECT_EQ(uygulama_ayari_metni(a), R"({
  "vurgu": "#FF8A3D",
  "ag_gorunur": true,
  "acilis": true,
  "ad": "Ofis PC",
  "en_cok_tablet": 1,
  "ag_adlari": {
    "10.0.0": "İş",
    "192.168.1": "Ev"
  },
  "son_surum": "0.1.0",
  "otomatik_guncelle": false
})");
  // Writing then reading gives back the same settings.
  EXPECT_EQ(uygulama_ayari_oku(uygulama_ayari_metni(a)), a);
}

TEST(UygulamaAyari, IlkYazmaKlasoruSahibineOzelKurar) {
  ortak::test::GeciciKlasor gecici;
  auto kok = gecici.yol();
  auto yol = kok / "veri" / "uygulama.json";
  UygulamaDeposu d(yol);
  EXPECT_EQ(d.al(), UygulamaAyari{});
  // Constructing the store on a missing file only yields defaults and makes no folder.
  EXPECT_FALSE(fs::exists(kok / "veri")) << "okumak hiçbir şey oluşturmaz";

  UygulamaAyari yeni;
  yeni.vurgu = "#00FF00";
  auto eski = d.yaz(yeni);
  ASSERT_TRUE(eski) << eski.error().mesaj;
  // yaz returns the settings it replaced, here the defaults.
  EXPECT_EQ(*eski, UygulamaAyari{});
  EXPECT_EQ(d.al(), yeni);
  EXPECT_EQ(ortak::dosya_oku(yol), uygulama_ayari_metni(yeni));
  struct stat st{};
  ASSERT_EQ(::stat((kok / "veri").c_str(), &st), 0);
  // The data folder is made owner-only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(UygulamaDeposu(yol).al(), yeni) << "yeniden okunur";
}

TEST(UygulamaAyari, ReddedilenDosyaBirKezKenaraAlinipBildirilir) {
  ortak::test::GeciciKlasor gecici;
  auto kok = gecici.yol();
  auto yol = kok / "uygulama.json";
  const std::string eski = R"({"ag_gorunur": "evet", "ad": "Eski"})";
  std::ofstream(yol) << eski;
  UygulamaDeposu d(yol);
  EXPECT_EQ(d.al(), UygulamaAyari{});
  // The refused file is copied aside when the store is built, while the original stays in place
  // until the first write.
  EXPECT_EQ(ortak::dosya_oku(kok / "uygulama.json.bozuk"), eski) << "okurken kenara alınır";
  EXPECT_EQ(ortak::dosya_oku(yol), eski) << "ilk yazmaya kadar yerinde kalır";
  EXPECT_EQ(d.uyari(), std::optional<std::string>("uygulama.json okunamadı; varsayılan ayarlar kullanılıyor; dosya "
                                                  "uygulama.json.bozuk olarak saklandı"));

  ASSERT_TRUE(d.yaz(UygulamaAyari{}));
  ASSERT_TRUE(d.yaz(UygulamaAyari{}));
  EXPECT_EQ(ortak::dosya_oku(kok / "uygulama.json.bozuk"), eski);
  // A second write makes no further copy, so the set-aside happens once per read.
  EXPECT_FALSE(fs::exists(kok / "uygulama.json.bozuk.2"));
  EXPECT_EQ(ortak::dosya_oku(yol), VARSAYILAN_METIN);
  // The rewritten file reads cleanly, so a fresh store carries no warning.
  EXPECT_EQ(UygulamaDeposu(yol).uyari(), std::nullopt);
}

// What follows a NUL byte is text like any other: the file is refused whole, not read up to it.
TEST(UygulamaAyari, NulBaytliDosyaReddedilir) {
  using namespace std::string_literals;
  ortak::test::GeciciKlasor gecici;
  auto yol = gecici.yol() / "uygulama.json";
  // Valid JSON, then a NUL, then more text: the whole text must be refused and kept aside
  // unchanged.
  auto metin = R"({"vurgu": "#2ECC71"})"s + '\0' + R"({"ad": "Gizli"})";
  ASSERT_TRUE(ortak::atomik_yaz(yol, metin));
  UygulamaDeposu d(yol);
  EXPECT_EQ(d.al(), UygulamaAyari{});
  ASSERT_TRUE(d.yaz(UygulamaAyari{}));
  EXPECT_EQ(ortak::dosya_oku(gecici.yol() / "uygulama.json.bozuk"), metin) << "kept aside as it was";
}

TEST(UygulamaAyari, YazilamayanDosyaBellegiDegistirmez) {
  ortak::test::GeciciKlasor gecici;
  auto kok = gecici.yol();
  // A file named veri stands where the folder must go, so creating the folder and thus writing
  // fails.
  std::ofstream(kok / "veri") << "klasör yerine dosya";
  UygulamaDeposu d(kok / "veri" / "uygulama.json");
  UygulamaAyari yeni;
  yeni.ad = "Yeni";
  auto r = d.yaz(yeni);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().mesaj.empty());
  EXPECT_EQ(d.al(), UygulamaAyari{});
}

// Concurrent writers: whichever write lands last in the file is also the one in memory.
TEST(UygulamaAyari, EsZamanliYazmalarDosyaVeBellekteAyni) {
  ortak::test::GeciciKlasor gecici;
  auto kok = gecici.yol();
  auto yol = kok / "uygulama.json";
  UygulamaDeposu d(yol);
  std::vector<std::thread> yazarlar;
  // Four threads each write ten different names.
  for (int i = 0; i < 4; ++i)
    yazarlar.emplace_back([&, i] {
      for (int j = 0; j < 10; ++j) {
        UygulamaAyari a;
        a.ad = "yazar " + std::to_string(i) + "/" + std::to_string(j);
        ASSERT_TRUE(d.yaz(a));
      }
    });
  for (auto& y : yazarlar) y.join();
  // Whatever write reached the file last must also be the one held in memory.
  EXPECT_EQ(uygulama_ayari_oku(ortak::dosya_oku(yol).value()), d.al());
}
