/*
 * Tests version parsing and precedence. Malformed strings must fail, and the error message names
 * the input. A chain of versions must each rank below the next, checked in both directions.
 * Versions differing only in build must compare equal.
 */
#include "masaustu/surum.hpp"

#include <gtest/gtest.h>

namespace masaustu {
namespace {

TEST(Surum, OkunurVeBozukOlanReddedilir) {
  EXPECT_EQ(surum_oku("10.20.3").value(), (AnlamsalSurum{10, 20, 3}));
  EXPECT_EQ(surum_oku("1.0.0-rc.1+linux.x86-64").value(), (AnlamsalSurum{1, 0, 0, {"rc", "1"}, "linux.x86-64"}));
  // "18446744073709551616" is one past the largest 64-bit value.
  for (auto* bozuk : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1..3", "1.2.x", "-1.2.3", "v1.2.3", " 1.2.3", "1.2.3-",
                      "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3+a_b", "1.2.3-é", "18446744073709551616.0.0"})
    EXPECT_FALSE(surum_oku(bozuk)) << bozuk;
  EXPECT_EQ(surum_oku("1.2").error().mesaj, "geçersiz sürüm: 1.2");
}

// The order of semantic versioning's own example, each one below the next.
TEST(Surum, OncelikSirasi) {
  // The 23-digit pre-release number would not fit 64 bits, and still ranks below the word "a".
  const char* sira[] = {"0.1.0",         "0.1.1",         "0.2.0-alpha", "0.2.0-alpha.1", "0.2.0-alpha.beta",
                        "0.2.0-beta",    "0.2.0-beta.2",  "0.2.0-beta.11", "0.2.0-rc.1",  "0.2.0",
                        "0.10.0",        "1.0.0",         "2.0.0-99999999999999999999999", "2.0.0-a"};
  for (std::size_t i = 0; i + 1 < std::size(sira); ++i) {
    auto a = surum_oku(sira[i]).value(), b = surum_oku(sira[i + 1]).value();
    EXPECT_EQ(surum_karsilastir(a, b), std::strong_ordering::less) << sira[i] << " < " << sira[i + 1];
    EXPECT_EQ(surum_karsilastir(b, a), std::strong_ordering::greater) << sira[i + 1] << " > " << sira[i];
  }
  EXPECT_EQ(surum_karsilastir(surum_oku("1.0.0+a").value(), surum_oku("1.0.0+b").value()), std::strong_ordering::equal);
}

}  // namespace
}  // namespace masaustu
