/*
 * Checks that 64 hex digits in either case give 32 bytes of 0xab, and that 63 digits, 66 digits, a
 * non-hex ending and empty text give none.
 */
#include "app/host/anahtar.hpp"

#include <gtest/gtest.h>

using app::anahtar_coz;

TEST(Anahtar, OnaltilikMetinOtuzIkiBayta) {
  ekran::AcikAnahtar ab;
  ab.fill(0xab);
  struct Durum { std::string metin; std::optional<ekran::AcikAnahtar> acik; };
  std::string alt, ust;
  for (int i = 0; i < 32; ++i) {
    alt += "ab";
    ust += "AB";
  }
  for (auto& d : std::vector<Durum>{
           {alt, ab},
           {ust, ab},
           {alt.substr(0, 63), std::nullopt},
           {alt + "ab", std::nullopt},
           {alt.substr(0, 62) + "zz", std::nullopt},
           {"", std::nullopt},
       })
    EXPECT_EQ(anahtar_coz(d.metin), d.acik) << d.metin;
}
