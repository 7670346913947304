/*
 * Tests Kayit::ekle and yerel_tarih under fixed POSIX TZ strings. It covers how a session is split
 * across local days, including 23-hour days and midnights that are skipped or occur twice, how the
 * device entry keeps the last session and the total, and how a start outside the calendar is
 * rejected. The YerelSaat fixture sets TZ for each case and restores it in TearDown. It builds
 * each instant from a local wall time with mktime, so the expected dates follow whichever zone is
 * in effect.
 */
#include "app/kullanim.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace app;

namespace {

const std::string A(64, 'a');
const std::string B(64, 'b');

// Runs a test under a fixed time zone and restores the previous one afterwards.
class YerelSaat : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset TZ leaves onceki_ empty, so TearDown unsets TZ instead of setting it to an empty
    // value.
    if (auto* tz = std::getenv("TZ")) onceki_ = tz;
  }
  void TearDown() override {
    if (onceki_) setenv("TZ", onceki_->c_str(), 1);
    else unsetenv("TZ");
    // tzset makes the C library reread TZ; without it, later time conversions in the process could
    // keep the last test's zone.
    tzset();
  }
  // Overwrites TZ and reloads it at once, so both yerel_ms and the code under test convert in the
  // new zone.
  static void bolge(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  // A local wall time; `yaz_saati` picks one of two readings of an hour that occurs twice.
  struct Yerel {
    // -1 lets mktime decide whether summer time applies; 0 or 1 forces a reading, which matters
    // only for an hour that occurs twice.
    int yil, ay, gun, saat, dakika, saniye = 0, ms = 0, yaz_saati = -1;
  };
  static std::uint64_t yerel_ms(Yerel y) {
    std::tm t{};
    t.tm_year = y.yil - 1900;
    t.tm_mon = y.ay - 1;
    t.tm_mday = y.gun;
    t.tm_hour = y.saat;
    t.tm_min = y.dakika;
    t.tm_sec = y.saniye;
    t.tm_isdst = y.yaz_saati;
    // std::tm holds whole seconds, so the milliseconds are added after conversion; for example,
    // 23:59:59 with ms 500 under UTC0 ends in 999500.
    return static_cast<std::uint64_t>(std::mktime(&t)) * 1000 + static_cast<std::uint64_t>(y.ms);
  }

 private:
  std::optional<std::string> onceki_;
};

}  // namespace

using Kullanim = YerelSaat;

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
  // Worked splits: 23:30 plus 4500 s gives 1800 s before midnight and 2700 s after it; a noon
  // start of 200000 s gives 43200 s, then 86400 s, then 200000 − 129600 = 70400 s. On the EST5EDT
  // spring day only 82800 s exist, so 172800 − 43200 − 82800 = 46800 s. From 01:01 on the
  // skipped-midnight day, 82740 s remain until the next midnight.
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
  // The zone is set before yerel_ms, because the start instant is computed in that case's zone.
  for (auto& d : durumlar) {
    bolge(d.tz);
    auto baslangic = yerel_ms(d.baslangic);
    Kayit k;
    ASSERT_TRUE(k.ekle(A, baslangic, d.saniye)) << d.ad;
    EXPECT_EQ(k.gunler, d.gunler) << d.ad;
    // In a fresh Kayit, a single session makes both son_sure and toplam equal to its seconds, and
    // son equal to its start.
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
  // The second session replaces A's last-session fields, and its total becomes 600 + 900.
  EXPECT_EQ(k.cihazlar[A], (CihazKullanimi{ikinci, 900, 1500}));
  // Days are not kept per device: 2026-01-06 holds A's 900 s plus B's 60 s.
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
  // UINT64_MAX milliseconds cannot be turned into a local date, so ekle refuses it.
  EXPECT_FALSE(k.ekle(A, UINT64_MAX, 10));
  EXPECT_FALSE(k.ekle(A, 1'100'000'000'000'000ull, 10));  // some 35000 years on
  // Comparing against an empty Kayit shows that the refused calls added neither a day nor a device
  // entry.
  EXPECT_EQ(k, Kayit{});
  EXPECT_EQ(yerel_tarih(UINT64_MAX), std::nullopt);
  EXPECT_EQ(yerel_tarih(0), "1970-01-01");
}
