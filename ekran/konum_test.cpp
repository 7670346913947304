/*
 * Tests sanal_ekran_konumu against a built-in table and against a shared JSON table of cases. Each
 * shared case also carries the editor's unrounded position, which the host's whole-pixel result
 * must stay within one pixel of.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ekran/konum.hpp"
#include "ekran/tur_adlari.hpp"
#include "ortak/dosya.hpp"
#include "ortak/json_bicim.hpp"
#include "ortak/test/kaynak.hpp"

using namespace ekran;

namespace {

// One case of the placement table that the arrangement editor's tests read too.
struct YerlesimDurumu {
  // The case name, used only in the failure trace.
  std::string ad;
  Yerlesim yan = Yerlesim::Sol;
  std::optional<std::uint16_t> kayma;
  // ana is the primary's size and cihaz is the device's (width, height), host is the expected
  // corner, matching the argument order used below.
  std::pair<std::int32_t, std::int32_t> ana, cihaz, host;
  std::pair<double, double> sayfa;  // where the editor draws it, never rounded
};

struct YerlesimTablosu {
  std::vector<YerlesimDurumu> durumlar;
};

}  // namespace

// Binds each field to its JSON key so that Bicim can read a case.
template <>
struct ortak::json::KayitTanimi<YerlesimDurumu> {
  static constexpr std::string_view ad = "YerlesimDurumu";
  static constexpr std::array alanlar{
      alan<&YerlesimDurumu::ad>("ad", true),       alan<&YerlesimDurumu::yan>("yan", true),
      alan<&YerlesimDurumu::kayma>("kayma", true), alan<&YerlesimDurumu::ana>("ana", true),
      alan<&YerlesimDurumu::cihaz>("cihaz", true), alan<&YerlesimDurumu::sayfa>("sayfa", true),
      alan<&YerlesimDurumu::host>("host", true),
  };
};

template <>
struct ortak::json::KayitTanimi<YerlesimTablosu> {
  static constexpr std::string_view ad = "YerlesimTablosu";
  static constexpr std::array alanlar{alan<&YerlesimTablosu::durumlar>("durumlar", true)};
};

// The primary and virtual sizes are fixed; each row checks one side/offset pair.
TEST(Konum, SanalEkranBirincilinYaninaYerlesir) {
  struct Satir { Yerlesim yer; std::optional<std::uint16_t> kayma; std::int32_t x, y; };
  // primary 1920×1080, virtual 1280×800
  const std::vector<Satir> tablo{
      {Yerlesim::Sag, std::nullopt, 1920, 0},
      {Yerlesim::Sol, std::nullopt, -1280, 0},
      {Yerlesim::Alt, std::nullopt, 320, 1080},
      {Yerlesim::Ust, std::nullopt, 320, -800},
      {Yerlesim::Sol, 0, -1280, -667},
      {Yerlesim::Sol, 1000, -1280, 947},
      {Yerlesim::Sol, 65535, -1280, 947},
      {Yerlesim::Ust, 0, 213 - 1280, -800},
      {Yerlesim::Alt, 500, 213 + (1920 + 1280 - 426) / 2 - 1280, 1080},
  };
  for (auto& s : tablo) {
    // The 65535 row must equal the 1000 row, and the Alt/500 row works out to 213 + 1387 − 1280 =
    // 320, the same as the centred default.
    auto [x, y] = sanal_ekran_konumu(s.yer, s.kayma, 1280, 800, 1920, 1080);
    EXPECT_EQ(x, s.x) << static_cast<int>(s.yer);
    EXPECT_EQ(y, s.y) << static_cast<int>(s.yer);
  }
}

TEST(Konum, KucukEkrandaBindirmeEnAzBirPikseldir) {
  // A 5-pixel-high display makes min(1080, 5) / 6 zero, so m is raised to 1 and y = 1 − 5 = −4.
  auto [x, y] = sanal_ekran_konumu(Yerlesim::Sag, 0, 4, 5, 1920, 1080);
  EXPECT_EQ(x, 1920);
  EXPECT_EQ(y, 1 - 5);
}

// The same table of cases feeds the arrangement editor's tests, so the page's drawing and the
// host's placement cannot drift apart.
TEST(Konum, OrtakTablodakiDurumlar) {
  // The path is resolved relative to the source tree, so the editor's tests can read the same
  // file.
  auto yol = ortak::test::kaynak_yolu("testdata/yerlesim_durumlari.json");
  auto metin = ortak::dosya_oku(yol);
  ASSERT_TRUE(metin) << yol << ": " << metin.error().mesaj;
  auto deger = ortak::json::ayristir(*metin);
  ASSERT_TRUE(deger) << deger.error().mesaj;
  auto tablo = ortak::json::Bicim<YerlesimTablosu>::oku(*deger);
  ASSERT_TRUE(tablo) << tablo.error().mesaj;
  // An empty table would pass trivially, so it is rejected.
  ASSERT_FALSE(tablo->durumlar.empty());
  for (auto& d : tablo->durumlar) {
    SCOPED_TRACE(d.ad + ", " + std::string(ortak::json::varyant_adi(d.yan)) + ", kayma " +
                 (d.kayma ? std::to_string(*d.kayma) : "yok"));
    auto [x, y] = sanal_ekran_konumu(d.yan, d.kayma, d.cihaz.first, d.cihaz.second, d.ana.first, d.ana.second);
    EXPECT_EQ(x, d.host.first);
    EXPECT_EQ(y, d.host.second);
    // Whole pixels within one pixel of the editor's exact place.
    EXPECT_LT(std::abs(x - d.sayfa.first), 1.0);
    EXPECT_LT(std::abs(y - d.sayfa.second), 1.0);
  }
}
