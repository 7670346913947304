/*
 * Tests usage recording: sessions split over local days under several time zones set by the
 * fixture's bolge, and device entries tracking last session and total. It also covers starts
 * outside the calendar, date-key parsing, the exact JSON text and its reading rules, and
 * KullanimDeposu's file writing, setting aside and recovery.
 */
#include "app/host/kullanim.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "app/host/test/yerel_saat.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace app;
namespace ch = std::chrono;

namespace {

// Device keys are 64 characters long, the shape the records use.
const std::string A(64, 'a');
const std::string B(64, 'b');

}  // namespace

using Kullanim = test::YerelSaat;

TEST_F(Kullanim, OturumYerelGunlereBolunur) {
  // DST starts at local midnight on 18 October 2026 (that midnight never happens) and ends at
  // 01:00 on 21 February 2027 (that midnight happens twice).
  const char* gece_yarisi_atlayan = "XST3XDT,M10.3.0/0,M2.3.0/1";
  struct Durum {
    const char* ad;
    const char* tz;
    Yerel baslangic;
    std::uint64_t saniye;
    std::map<std::string, std::uint64_t> gunler;
  };
  // Examples: a 200000 s session from noon gives 43200 to the first day, 86400 to the next and
  // 70400 to the third. On the 23-hour day, 43200 + 82800 leaves 46800. At 01:01 on the day whose
  // midnight was skipped, 82740 s remain until the next midnight, leaving 3660.
  std::vector<Durum> durumlar{
      {"23:30'dan 00:45'e", "UTC0", {2026, 12, 13, 23, 30}, 4500, {{"2026-12-13", 1800}, {"2026-12-14", 2700}}},
      {"üç güne yayılan", "UTC0", {2026, 12, 13, 12, 0}, 200000,
       {{"2026-12-13", 43200}, {"2026-12-14", 86400}, {"2026-12-15", 70400}}},
      {"gece yarısından tam bir gün", "UTC0", {2026, 12, 13, 0, 0}, 86400, {{"2026-12-13", 86400}}},
      {"yarım saniye kala", "UTC0", {2026, 12, 13, 23, 59, 59, 500}, 2, {{"2026-12-13", 1}, {"2026-12-14", 1}}},
      {"23 saatlik gün", "EST5EDT,M3.2.0,M11.1.0", {2026, 3, 7, 12, 0}, 172800,
       {{"2026-03-07", 43200}, {"2026-03-08", 82800}, {"2026-03-09", 46800}}},
      {"olmayan gece yarısı", gece_yarisi_atlayan, {2026, 10, 17, 23, 0}, 10800, {{"2026-10-17", 10800}}},
      {"iki kez olan gece yarısı", gece_yarisi_atlayan, {2027, 2, 20, 23, 0, 0, 0, 1}, 10800,
       {{"2027-02-20", 10800}}},
      {"atlanan gece yarısından sonraki gün", gece_yarisi_atlayan, {2026, 10, 18, 1, 1}, 86400,
       {{"2026-10-18", 82740}, {"2026-10-19", 3660}}},
  };
  for (auto& d : durumlar) {
    bolge(d.tz);
    auto baslangic = yerel_ms(d.baslangic);
    Kayit k;
    ASSERT_TRUE(k.ekle(A, baslangic, d.saniye)) << d.ad;
    EXPECT_EQ(k.gunler, d.gunler) << d.ad;
    // Without `oturum_ms`, `son` is the start, and `son_sure` and `toplam` both equal the
    // session's seconds.
    EXPECT_EQ(k.cihazlar[A], (CihazKullanimi{baslangic, d.saniye, d.saniye})) << d.ad;
  }
}

TEST_F(Kullanim, CihazKaydiSonOturumuVeToplamiTutar) {
  bolge("UTC0");
  Kayit k;
  auto ilk = yerel_ms({2026, 1, 5, 10, 0});
  auto ikinci = yerel_ms({2026, 1, 6, 9, 0});
  ASSERT_TRUE(k.ekle(A, ilk, 600));
  ASSERT_TRUE(k.ekle(A, ikinci, 900));
  ASSERT_TRUE(k.ekle(B, ikinci, 60));
  // The second session of A is not a continuation, so `son_sure` is 900 while `toplam` is 600 +
  // 900.
  EXPECT_EQ(k.cihazlar[A], (CihazKullanimi{ikinci, 900, 1500}));
  // A's 900 s and B's 60 s fall on the same day, giving 960.
  EXPECT_EQ(k.gunler, (std::map<std::string, std::uint64_t>{{"2026-01-05", 600}, {"2026-01-06", 960}}));

  // A session of no length changes no day but still describes the last session.
  auto sifir = yerel_ms({2026, 1, 7, 9, 0});
  ASSERT_TRUE(k.ekle(A, sifir, 0));
  EXPECT_EQ(k.cihazlar[A], (CihazKullanimi{sifir, 0, 1500}));
  EXPECT_FALSE(k.gunler.contains("2026-01-07"));
}

TEST_F(Kullanim, TakvimDisindakiBaslangicHicbirSeyDegistirmez) {
  bolge("UTC0");
  Kayit k;
  // UINT64_MAX is above the int64 bound; the second start lies past std::chrono::year's maximum,
  // so yerel_gun gives none.
  EXPECT_FALSE(k.ekle(A, UINT64_MAX, 10));
  EXPECT_FALSE(k.ekle(A, 1'100'000'000'000'000ull, 10));  // some 35000 years on
  EXPECT_EQ(k, Kayit{});
  EXPECT_EQ(yerel_tarih(UINT64_MAX), std::nullopt);
  EXPECT_EQ(yerel_tarih(0), "1970-01-01");
}

TEST(KullanimTarih, YalnizGercekTarihler) {
  EXPECT_EQ(tarih_oku("2026-12-13"), ch::year_month_day(ch::year{2026}, ch::December, ch::day{13}));
  EXPECT_EQ(tarih_oku("2024-02-29"), ch::year_month_day(ch::year{2024}, ch::February, ch::day{29}));
  // "2026-13-01" and "2023-02-29" parse but fail ok(). "2026-1-" lacks a day digit, "-2026-01-01"
  // lacks a leading digit, and "2026-01-01 " has trailing text.
  for (auto kotu : {"2026-02-30", "2023-02-29", "2026-13-01", "2026-00-10", "2026-1-", "", "2026/01/01", "-2026-01-01",
                    "2026-01-01 ", "abcd-ef-gh"})
    EXPECT_EQ(tarih_oku(kotu), std::nullopt) << kotu;
}

TEST(KullanimDosyasi, Bicim) {
  // Fields appear in the order of their KayitTanimi list, with two-space indentation and no
  // trailing newline.
  EXPECT_EQ(kayit_metni({}), "{\n  \"gunler\": {},\n  \"cihazlar\": {}\n}");
  Kayit k;
  k.gunler = {{"2026-12-14", 2700}, {"2026-12-13", 1800}};
  k.cihazlar[A] = {1797204600000, 4500, 4500};
  // Day keys come out sorted by the map, so 13 is written before 14 even though 14 was listed
  // first.
  EXPECT_EQ(kayit_metni(k), R"({
  "gunler": {
    "2026-12-13": 1800,
    "2026-12-14": 2700
  },
  "cihazlar": {
    ")" + A + R"(": {
      "son": 1797204600000,
      "son_sure": 4500,
      "toplam": 4500
    }
  }
})");
  // The written text reads back to an equal record.
  EXPECT_EQ(kayit_oku(kayit_metni(k)), k);
}

TEST(KullanimDosyasi, Okuma) {
  Kayit iki_gun;
  iki_gun.gunler = {{"2026-01-01", 7}};
  Kayit cihazli;
  cihazli.cihazlar[A] = {5, 6, 7};
  struct Durum { std::string metin; std::optional<Kayit> kayit; };
  // A repeated key inside `gunler` keeps its last value, unknown fields are ignored, and field
  // order is free. A device entry missing `toplam`, a repeated record field, a negative or
  // fractional count, and non-JSON are refused. "[]" reads as empty records.
  for (auto& d : std::vector<Durum>{
           {"{}", Kayit{}},
           {R"({"gunler": {"2026-01-01": 3, "2026-01-01": 7}, "surum": 2})", iki_gun},
           {R"({"cihazlar": {")" + A + R"(": {"toplam": 7, "son_sure": 6, "son": 5, "x": 0}}})", cihazli},
           {R"({"cihazlar": {")" + A + R"(": {"son": 5, "son_sure": 6}}})", std::nullopt},
           {R"({"gunler": {}, "gunler": {}})", std::nullopt},
           {R"({"cihazlar": {")" + A + R"(": {"son": 5, "son": 5, "son_sure": 6, "toplam": 7}}})", std::nullopt},
           {R"({"gunler": {"2026-01-01": -1}})", std::nullopt},
           {R"({"gunler": {"2026-01-01": 1.5}})", std::nullopt},
           {"[]", Kayit{}},
           {"kullanım", std::nullopt},
       }) {
    auto k = kayit_oku(d.metin);
    if (d.kayit) {
      ASSERT_TRUE(k) << d.metin << ": " << k.error().mesaj;
      EXPECT_EQ(*k, *d.kayit) << d.metin;
    } else {
      EXPECT_FALSE(k) << d.metin;
    }
  }
}

TEST(KullanimDosyasi, HerEklemeDosyayiYazar) {
  ortak::test::GeciciKlasor gecici;
  auto kok = gecici.yol();
  auto yol = kok / "veri" / "kullanim.json";
  auto d = KullanimDeposu::yukle(yol);
  EXPECT_EQ(d.kayit(), Kayit{});
  d.ekle(A, 1'700'000'000'000, 0);
  // Even a zero-second session rewrites the file, and the data folder it creates has mode 0700.
  EXPECT_EQ(ortak::dosya_oku(yol), kayit_metni(d.kayit())) << "sıfır saniyelik oturum da yazılır";
  struct stat st{};
  ASSERT_EQ(::stat((kok / "veri").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  d.ekle(B, 1'700'000'100'000, 30);
  EXPECT_EQ(KullanimDeposu::yukle(yol).kayit(), d.kayit());
}

TEST(KullanimDosyasi, ReddedilenDosyaBosOkunurVeBirKezKenaraAlinir) {
  ortak::test::GeciciKlasor gecici;
  auto kok = gecici.yol();
  auto yol = kok / "kullanim.json";
  // The device entry lacks `toplam`, so the file is refused and loading starts empty with the
  // warning.
  std::string eski = R"({"gunler": {"2026-01-01": 9}, "cihazlar": {")" + A + R"(": {"son": 1, "son_sure": 2}}})";
  std::ofstream(yol) << eski;
  auto d = KullanimDeposu::yukle(yol);
  EXPECT_EQ(d.kayit(), Kayit{});
  EXPECT_EQ(d.uyari(), std::optional<std::string>("kullanim.json okunamadı; kullanım kayıtları boş başladı; dosya "
                                                  "kullanim.json.bozuk olarak saklandı"));
  d.ekle(B, 1'700'000'000'000, 10);
  d.ekle(B, 1'700'000'100'000, 10);
  EXPECT_EQ(ortak::dosya_oku(kok / "kullanim.json.bozuk"), eski);
  // Two later writes leave one set-aside copy holding the refused text, with no second copy.
  EXPECT_FALSE(std::filesystem::exists(kok / "kullanim.json.bozuk.2"));
  // The two sessions of 10 s each read back as a total of 20.
  EXPECT_EQ(KullanimDeposu::yukle(yol).kayit().cihazlar.at(B).toplam, 20u);
}

TEST(KullanimDosyasi, YazilamayanDosyaBellektekiKaydiKaybetmez) {
  ortak::test::GeciciKlasor gecici;
  auto kok = gecici.yol();
  // A plain file where the data folder belongs makes the first write fail. Once it is removed, the
  // next write carries both sessions: 10 + 5 = 15.
  std::ofstream(kok / "veri") << "klasör yerine dosya";
  auto yol = kok / "veri" / "kullanim.json";
  auto d = KullanimDeposu::yukle(yol);
  d.ekle(A, 1'700'000'000'000, 10);
  EXPECT_EQ(d.kayit().cihazlar.at(A).toplam, 10u);
  std::filesystem::remove(kok / "veri");
  d.ekle(A, 1'700'000'100'000, 5);
  EXPECT_EQ(KullanimDeposu::yukle(yol).kayit().cihazlar.at(A).toplam, 15u);
}
