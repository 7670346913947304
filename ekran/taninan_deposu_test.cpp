/*
 * Tests the known-device store against a real file in a temporary folder: each test loads with
 * yukle, drives operations, then checks both the in-memory list and the file text against
 * taninanlar_metni. The fixture puts the file two missing folders deep, so the first save must
 * create them, and yazar_mi tells whether an operation rewrote the file by planting a marker
 * first. Further cases cover bad records being skipped and the kept-aside copy, a link in place of
 * the file, key case, duplicate records and a save that fails.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "ekran/ayar_json.hpp"
#include "ekran/taninan_deposu.hpp"
#include "ortak/dosya.hpp"
#include "ortak/onaltilik.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace ekran;
namespace fs = std::filesystem;

namespace {

// Different b values give different keys; anahtar(1) is 0xA0 followed by bytes of 1.
AcikAnahtar anahtar(std::uint8_t b) {
  AcikAnahtar a;
  a.fill(b);
  a[0] = 0xA0;  // a letter digit, so upper and lower case differ
  return a;
}

// Each test gets its own folder; the store's file sits two missing folders deep.
class TaninanDeposuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kok_ = gecici_.yol() / "taninan";
    yol_ = kok_ / "veri" / "alt" / "taninanlar.json";
  }

  // A missing file reads as "<yok>", so its absence shows up as a mismatch rather than an empty
  // string.
  std::string dosya() const { return ortak::dosya_oku(yol_).value_or("<yok>"); }
  void dosyaya(std::string_view metin) const {
    ASSERT_TRUE(ortak::klasor_olustur(yol_.parent_path()));
    ASSERT_TRUE(ortak::atomik_yaz(yol_, metin));
  }
  // Whether the operation rewrote the file: a marker put there first is gone afterwards.
  bool yazar_mi(const std::function<ortak::Sonuc<>()>& islem) const {
    // The store never re-reads its file, so the marker is gone afterwards only if the operation
    // wrote.
    dosyaya("isaret");
    auto r = islem();
    // A failing operation is reported, but the write check still runs.
    EXPECT_TRUE(r) << r.error().mesaj;
    return dosya() != "isaret";
  }

  ortak::test::GeciciKlasor gecici_;
  fs::path kok_, yol_;
};

}  // namespace

TEST_F(TaninanDeposuTest, DosyaYokkenIlkOnayDosyayiKurar) {
  auto d = TaninanDeposu::yukle(yol_);
  EXPECT_TRUE(d.cihazlar().empty());
  EXPECT_FALSE(d.taniniyor_mu(anahtar(1)));
  EXPECT_EQ(d.ayar_al(anahtar(1)), CihazAyari{});
  // Loading a missing file creates nothing, not even the folders.
  EXPECT_FALSE(fs::exists(kok_));

  ASSERT_TRUE(d.ekle("Tablet", anahtar(1)));
  auto beklenen = Taninan{.ad = "Tablet", .acik = ortak::onaltilik_yaz(anahtar(1))};
  EXPECT_EQ(d.cihazlar(), std::vector{beklenen});
  EXPECT_EQ(dosya(), taninanlar_metni({beklenen}));
  EXPECT_EQ(TaninanDeposu::yukle(yol_).cihazlar(), d.cihazlar());
  EXPECT_FALSE(fs::exists(yol_.string() + ".bozuk"));
  // Only the list itself is left in the folder: no temporary file or copy stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(yol_.parent_path()), {}), 1);
  for (auto& klasor : {kok_ / "veri", yol_.parent_path()}) {
    // Both folders created by the first save are owner-only, with no group or other bits.
    EXPECT_EQ(fs::status(klasor).permissions() & fs::perms::all, fs::perms::owner_all) << klasor;
  }
}

TEST_F(TaninanDeposuTest, HangiIslemDosyayiYazar) {
  auto d = TaninanDeposu::yukle(yol_);
  ASSERT_TRUE(d.ekle("Tablet", anahtar(1)));
  d.ag_ayarla("ev");
  SonKip son{1920, 1080, 60};
  Panel panel{2560, 1600, 120, 320};
  struct Durum {
    const char* ad;
    std::function<ortak::Sonuc<>()> islem;
    bool yazar;
  };
  // The rows run in order against one store, so each expectation depends on what the rows before
  // it left. Only an unchanged son_durumu_yaz skips the write; every other call saves even when
  // nothing changes, e.g. reopening a profile, closing a missing one, forgetting an unknown key or
  // re-adding with the same name.
  const std::vector<Durum> tablo{
      {"ilk son durum", [&] { return d.son_durumu_yaz(anahtar(1), CihazTuru::Android, son, panel); }, true},
      {"ayni son durum", [&] { return d.son_durumu_yaz(anahtar(1), CihazTuru::Android, son, panel); }, false},
      {"baska tur", [&] { return d.son_durumu_yaz(anahtar(1), CihazTuru::Ios, son, panel); }, true},
      {"baska yogunluk",
       [&] { return d.son_durumu_yaz(anahtar(1), CihazTuru::Ios, son, Panel{2560, 1600, 120, 321}); }, true},
      {"degismeyen ayar", [&] { return d.ayar_yaz(anahtar(1), CihazAyari{}); }, true},
      {"profil ac", [&] { return d.ag_profili(anahtar(1), true); }, true},
      {"profil yeniden ac", [&] { return d.ag_profili(anahtar(1), true); }, true},
      {"profil kapat", [&] { return d.ag_profili(anahtar(1), false); }, true},
      {"olmayan profili kapat", [&] { return d.ag_profili(anahtar(1), false); }, true},
      {"bilinmeyeni unut", [&] { return d.unut(anahtar(2)); }, true},
      {"ayni adla ekle", [&] { return d.ekle("Tablet", anahtar(1)); }, true},
  };
  for (auto& s : tablo) {
    EXPECT_EQ(yazar_mi(s.islem), s.yazar) << s.ad;
    if (s.yazar) {
      // Whenever a write happened, the file holds exactly the current list.
      EXPECT_EQ(dosya(), taninanlar_metni(d.cihazlar())) << s.ad;
    }
  }
  // The last son_durumu_yaz was kept: the fourth Panel value going from 320 to 321 alone counted
  // as a change.
  EXPECT_EQ(d.cihazlar().at(0).panel, (Panel{2560, 1600, 120, 321}));
}

TEST_F(TaninanDeposuTest, HataMetinleri) {
  auto d = TaninanDeposu::yukle(yol_);
  ASSERT_TRUE(d.ekle("Tablet", anahtar(1)));
  auto bilinmeyen = anahtar(2);
  EXPECT_EQ(d.son_durumu_yaz(bilinmeyen, CihazTuru::Mac, {}, {}).error().mesaj, "cihaz tanınmıyor");
  EXPECT_EQ(d.ayar_yaz(bilinmeyen, {}).error().mesaj, "cihaz tanınmıyor");
  // Without a network this comes first, whatever the key.
  EXPECT_EQ(d.ag_profili(bilinmeyen, true).error().mesaj, "bilgisayar bir ağa bağlı değil");
  // Even a known key gets the network error when no network is set.
  EXPECT_EQ(d.ag_profili(anahtar(1), false).error().mesaj, "bilgisayar bir ağa bağlı değil");
  d.ag_ayarla("ev");
  EXPECT_EQ(d.ag_profili(bilinmeyen, true).error().mesaj, "cihaz tanınmıyor");
  // An unknown device reads the default settings rather than an error.
  EXPECT_EQ(d.ayar_al(bilinmeyen), CihazAyari{});
}

TEST_F(TaninanDeposuTest, EkleYalnizAdiDegistirir) {
  auto d = TaninanDeposu::yukle(yol_);
  ASSERT_TRUE(d.ekle("Eski", anahtar(1)));
  ASSERT_TRUE(d.ekle("Diger", anahtar(2)));
  d.ag_ayarla("ev");
  ASSERT_TRUE(d.son_durumu_yaz(anahtar(1), CihazTuru::Ios, {1, 2, 3}, {4, 5, 6, 7}));
  ASSERT_TRUE(d.ayar_yaz(anahtar(1), CihazAyari{.hz = 30}));
  ASSERT_TRUE(d.ag_profili(anahtar(1), true));
  auto once = d.cihazlar().at(0);
  // Re-adding a known key must keep its kind, screens, settings and network profile.
  ASSERT_TRUE(d.ekle("Yeni", anahtar(1)));
  auto sonra = d.cihazlar().at(0);
  EXPECT_EQ(sonra.ad, "Yeni");
  // With the name put back, the record must equal its earlier state exactly.
  sonra.ad = once.ad;
  EXPECT_EQ(sonra, once);
  // No second record was created for the same key.
  EXPECT_EQ(d.cihazlar().size(), 2u);
}

TEST_F(TaninanDeposuTest, AgProfilleri) {
  auto d = TaninanDeposu::yukle(yol_);
  ASSERT_TRUE(d.ekle("Tablet", anahtar(1)));
  ASSERT_TRUE(d.ayar_yaz(anahtar(1), CihazAyari{.yerlesim = Yerlesim::Sag}));
  d.ag_ayarla("ev");
  // No profile yet: the base settings are read and written.
  EXPECT_EQ(d.ayar_al(anahtar(1)).yerlesim, Yerlesim::Sag);
  ASSERT_TRUE(d.ag_profili(anahtar(1), true));
  // The new profile starts as a copy of the base settings.
  EXPECT_EQ(d.cihazlar()[0].yerler.at("ev"), d.cihazlar()[0].ayar);

  ASSERT_TRUE(d.ayar_yaz(anahtar(1), CihazAyari{.yerlesim = Yerlesim::Ust, .kayma = 700}));
  // With a profile in force, ayar_yaz writes the profile and leaves the base settings as they
  // were.
  EXPECT_EQ(d.cihazlar()[0].ayar.yerlesim, Yerlesim::Sag);
  EXPECT_EQ(d.ayar_al(anahtar(1)), (CihazAyari{.yerlesim = Yerlesim::Ust, .kayma = 700}));

  // Switching on again keeps the profile as it is.
  ASSERT_TRUE(d.ag_profili(anahtar(1), true));
  EXPECT_EQ(d.cihazlar()[0].yerler.at("ev").yerlesim, Yerlesim::Ust);

  // Another network, or none: the base settings; the profile waits for its network.
  d.ag_ayarla("is");
  EXPECT_EQ(d.ayar_al(anahtar(1)).yerlesim, Yerlesim::Sag);
  d.ag_ayarla(std::nullopt);
  // With no network the base settings are written; the "ev" profile is not touched.
  ASSERT_TRUE(d.ayar_yaz(anahtar(1), CihazAyari{.yerlesim = Yerlesim::Alt}));
  EXPECT_EQ(d.ayar_al(anahtar(1)).yerlesim, Yerlesim::Alt);
  d.ag_ayarla("ev");
  EXPECT_EQ(d.ayar_al(anahtar(1)).yerlesim, Yerlesim::Ust);
  // Base settings and profiles both survive a reload.
  EXPECT_EQ(TaninanDeposu::yukle(yol_).cihazlar(), d.cihazlar());

  ASSERT_TRUE(d.ag_profili(anahtar(1), false));
  EXPECT_TRUE(d.cihazlar()[0].yerler.empty());
  // Closing the profile falls back to the base settings last written, Alt.
  EXPECT_EQ(d.ayar_al(anahtar(1)).yerlesim, Yerlesim::Alt);
}

namespace {

// One record in the file form, as it stands inside the array.
std::string kayit_metni(const Taninan& t) {
  auto m = taninanlar_metni({t});
  return m.substr(2, m.size() - 4);  // without "[\n" and "\n]"
}

}  // namespace

TEST_F(TaninanDeposuTest, BozukKayitAtlanirDigerleriKalir) {
  using namespace std::string_literals;
  auto a = Taninan{.ad = "A", .acik = ortak::onaltilik_yaz(anahtar(1)), .tur = CihazTuru::Ios};
  auto c = Taninan{.ad = "C", .acik = ortak::onaltilik_yaz(anahtar(3))};
  auto b = Taninan{.ad = "B", .acik = ortak::onaltilik_yaz(anahtar(2))};
  auto tur_yanlis = kayit_metni(a);
  // Only the spelling of the kind differs, so the record is otherwise a valid copy of a.
  tur_yanlis.replace(tur_yanlis.find("\"Ios\""), 5, "\"iOS\"");
  struct Durum {
    const char* ad;
    std::string kayit;
  } tablo[] = {
      {"values of the wrong kind", R"({"ad": 5, "acik": 7})"},
      {"a kind spelt wrong", tur_yanlis},
      {"nesting too deep", R"({"ad": "D", "acik": "d", "yerler": )" + std::string(200, '[') + std::string(200, ']') + "}"},
      {"a NUL byte", "{\"ad\": \"D\0\", \"acik\": \"d\"}"s},
      {"a field given twice", R"({"ad": "D", "ad": "E", "acik": "d"})"},
  };
  int i = 0;
  for (auto& t : tablo) {
    auto yol = kok_ / std::to_string(++i) / "taninanlar.json";
    // The bad record sits between two good ones, so skipping it must not lose the record after it.
    auto metin = "[\n" + kayit_metni(a) + ",\n" + t.kayit + ",\n" + kayit_metni(c) + "\n]";
    ASSERT_TRUE(ortak::klasor_olustur(yol.parent_path()));
    ASSERT_TRUE(ortak::atomik_yaz(yol, metin));

    auto d = TaninanDeposu::yukle(yol);
    // Each bad case skips exactly one record and keeps a and c in their order.
    EXPECT_EQ(d.cihazlar(), (std::vector{a, c})) << t.ad;
    EXPECT_EQ(d.uyari(), std::optional<std::string>("taninanlar.json okunamadı; 2 cihaz okundu, 1 kayıt atlandı; "
                                                    "dosya taninanlar.json.bozuk olarak saklandı"))
        << t.ad;
    // The kept-aside copy is the whole original text, not only the bad record.
    EXPECT_EQ(ortak::dosya_oku(yol.string() + ".bozuk").value_or(""), metin) << t.ad;
    EXPECT_EQ(ortak::dosya_oku(yol).value_or(""), metin) << t.ad << ": left as it is until a change";

    // The next save keeps the devices that read.
    ASSERT_TRUE(d.ekle("B", anahtar(2)));
    // The save writes the records that read plus the new one, a, c, b; the reload then reads whole
    // and gives no warning.
    EXPECT_EQ(ortak::dosya_oku(yol).value_or(""), taninanlar_metni({a, c, b})) << t.ad;
    auto sonra = TaninanDeposu::yukle(yol);
    EXPECT_EQ(sonra.cihazlar(), (std::vector{a, c, b})) << t.ad;
    EXPECT_EQ(sonra.uyari(), std::nullopt) << t.ad;
  }

  // A second bad file after the first is kept under a new name; the first copy stays.
  auto yol = kok_ / "1" / "taninanlar.json";
  // {} is skipped as a record, so this file gives 1 read and 1 skipped.
  auto ikinci = "[\n" + kayit_metni(b) + ",\n{}\n]";
  ASSERT_TRUE(ortak::atomik_yaz(yol, ikinci));
  auto d = TaninanDeposu::yukle(yol);
  EXPECT_EQ(d.cihazlar(), std::vector{b});
  EXPECT_EQ(d.uyari(), std::optional<std::string>("taninanlar.json okunamadı; 1 cihaz okundu, 1 kayıt atlandı; "
                                                  "dosya taninanlar.json.bozuk.2 olarak saklandı"));
  EXPECT_EQ(ortak::dosya_oku(yol.string() + ".bozuk.2").value_or(""), ikinci);
  // The first .bozuk copy, from the loop's first pass in this folder, is not overwritten.
  EXPECT_NE(ortak::dosya_oku(yol.string() + ".bozuk").value_or(""), ikinci);
}

TEST_F(TaninanDeposuTest, JsonOlmayanDosyaDaKenaraAlinir) {
  // Text after the array makes the whole file unreadable, so no records are read and the count has
  // no skipped part.
  dosyaya("[] fazlalik");
  auto d = TaninanDeposu::yukle(yol_);
  EXPECT_TRUE(d.cihazlar().empty());
  EXPECT_EQ(d.uyari(), std::optional<std::string>(
                           "taninanlar.json okunamadı; 0 cihaz okundu; dosya taninanlar.json.bozuk olarak saklandı"));
  // Even forgetting an unknown key saves, replacing the file with the empty list "[]" while the
  // copy stays.
  ASSERT_TRUE(d.unut(anahtar(1)));
  EXPECT_EQ(ortak::dosya_oku(yol_.string() + ".bozuk").value_or(""), "[] fazlalik");
  EXPECT_EQ(dosya(), "[]");
}

TEST_F(TaninanDeposuTest, YerineKonanBaglantiIzlenmez) {
  // A link in place of the file, to a list elsewhere: not read through, and the save replaces the
  // link, not the list it points at.
  auto hedef = kok_ / "dis" / "liste.json";
  auto liste = taninanlar_metni({Taninan{.ad = "Yabanci", .acik = ortak::onaltilik_yaz(anahtar(9))}});
  ASSERT_TRUE(ortak::klasor_olustur(hedef.parent_path()));
  ASSERT_TRUE(ortak::atomik_yaz(hedef, liste));
  ASSERT_TRUE(ortak::klasor_olustur(yol_.parent_path()));
  fs::create_symlink(hedef, yol_);

  auto d = TaninanDeposu::yukle(yol_);
  EXPECT_TRUE(d.cihazlar().empty());
  // The link is treated as an unreadable file and set aside like one.
  EXPECT_EQ(d.uyari(), std::optional<std::string>("taninanlar.json okunamadı (sıradan bir dosya değil); 0 cihaz "
                                                  "okundu; dosya taninanlar.json.bozuk olarak saklandı"));
  ASSERT_TRUE(d.ekle("B", anahtar(2)));
  // After the save the path is a regular file again, and the link's target keeps its own list.
  EXPECT_EQ(fs::symlink_status(yol_).type(), fs::file_type::regular);
  EXPECT_EQ(dosya(), taninanlar_metni(d.cihazlar()));
  EXPECT_EQ(ortak::dosya_oku(hedef).value_or(""), liste);
}

TEST_F(TaninanDeposuTest, BuyukHarfliAnahtarEslesmez) {
  auto kucuk = ortak::onaltilik_yaz(anahtar(1));
  auto buyuk = kucuk;
  // Only the hex letters change case, which is why anahtar puts 0xA0 first.
  for (auto& c : buyuk) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(buyuk, kucuk);
  dosyaya(taninanlar_metni({Taninan{.ad = "Eski", .acik = buyuk, .tur = CihazTuru::Windows}}));

  auto d = TaninanDeposu::yukle(yol_);
  ASSERT_EQ(d.cihazlar().size(), 1u);
  // The record loads, but its upper-case key never matches the lower-case text the lookup uses.
  EXPECT_FALSE(d.taniniyor_mu(anahtar(1)));
  EXPECT_EQ(d.ayar_yaz(anahtar(1), {}).error().mesaj, "cihaz tanınmıyor");
  // ekle therefore appends a second record instead of renaming; the old one keeps its upper-case
  // key.
  ASSERT_TRUE(d.ekle("Yeni", anahtar(1)));
  ASSERT_EQ(d.cihazlar().size(), 2u);
  EXPECT_EQ(d.cihazlar()[0].acik, buyuk);
  EXPECT_EQ(d.cihazlar()[1], (Taninan{.ad = "Yeni", .acik = kucuk}));
  // A record that reads but never matches is no read error, so nothing is set aside.
  EXPECT_FALSE(fs::exists(yol_.string() + ".bozuk"));
}

TEST_F(TaninanDeposuTest, UnutHerEslesmeyiSiler) {
  auto acik = ortak::onaltilik_yaz(anahtar(1));
  dosyaya(taninanlar_metni({Taninan{.ad = "1", .acik = acik}, Taninan{.ad = "2", .acik = "baska"},
                            Taninan{.ad = "3", .acik = acik}}));
  auto d = TaninanDeposu::yukle(yol_);
  // Lookups take the first match.
  EXPECT_EQ(d.cihazlar().size(), 3u);
  // Only the first of the two matching records is updated; the third keeps the default kind Diger.
  ASSERT_TRUE(d.son_durumu_yaz(anahtar(1), CihazTuru::Mac, {1, 1, 1}, {1, 1, 1, 1}));
  EXPECT_EQ(d.cihazlar()[0].tur, CihazTuru::Mac);
  EXPECT_EQ(d.cihazlar()[2].tur, CihazTuru::Diger);
  // unut drops both duplicates and leaves the unrelated record.
  ASSERT_TRUE(d.unut(anahtar(1)));
  ASSERT_EQ(d.cihazlar().size(), 1u);
  EXPECT_EQ(d.cihazlar()[0].ad, "2");
}

TEST_F(TaninanDeposuTest, KaydedilemeyenDegisiklikBellekteKalir) {
  // The store's folder is a plain file: the write fails with the system's text.
  ASSERT_TRUE(ortak::klasor_olustur(kok_));
  // A plain file named veri stands where the store's folder must go, so the save cannot create it
  // and fails with ENOTDIR.
  ASSERT_TRUE(ortak::atomik_yaz(kok_ / "veri", "dosya"));
  auto d = TaninanDeposu::yukle(kok_ / "veri" / "taninanlar.json");
  auto r = d.ekle("Tablet", anahtar(1));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, ortak::sistem_hatasi(ENOTDIR));
  // The device added in memory stays known after the failed save.
  EXPECT_TRUE(d.taniniyor_mu(anahtar(1)));
}
