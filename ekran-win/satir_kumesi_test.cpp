#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ekran-win/satir_kumesi.hpp"

using namespace ekranwin;

namespace {

std::vector<SatirAraligi> ekle_hepsi(const std::vector<SatirAraligi>& eklenenler) {
  SatirKumesi k;
  for (auto a : eklenenler) k.ekle(a.ust, a.alt);
  return k.araliklar();
}

}  // namespace

TEST(SatirKumesi, AraliklarBirlesirSiraliKalir) {
  struct Satir {
    std::vector<SatirAraligi> eklenen;
    std::vector<SatirAraligi> beklenen;
  };
  const std::vector<Satir> tablo{
      {{{5, 5}, {9, 3}}, {}},                              // empty ranges add nothing
      {{{10, 20}, {0, 5}}, {{0, 5}, {10, 20}}},            // kept in order
      {{{0, 5}, {5, 8}}, {{0, 8}}},                        // touching ranges join
      {{{0, 5}, {10, 15}, {20, 25}, {3, 22}}, {{0, 25}}},  // one range swallows three
      {{{10, 20}, {12, 14}}, {{10, 20}}},                  // inside an existing one
      {{{0, 2}, {30, 40}, {8, 9}}, {{0, 2}, {8, 9}, {30, 40}}},
  };
  for (auto& t : tablo) EXPECT_EQ(ekle_hepsi(t.eklenen), t.beklenen);

  auto tum = SatirKumesi::tumu(1080);
  EXPECT_EQ(tum.araliklar(), (std::vector<SatirAraligi>{{0, 1080}}));
  EXPECT_EQ(tum.satir_sayisi(), 1080u);
}

// Against a plain row map: no row is ever lost, the ranges stay sorted and apart, there are never too
// many of them, and while the limit was never reached they hold exactly the rows added.
TEST(SatirKumesi, HicbirSatirKaybolmaz) {
  std::mt19937 r(7);
  for (int tur = 0; tur < 200; ++tur) {
    SatirKumesi k;
    std::vector<bool> eklenen(600, false);
    bool sinira_vardi = false;
    const int adet = 1 + static_cast<int>(r() % 20);
    for (int i = 0; i < adet; ++i) {
      const std::uint32_t ust = r() % 600, boy = r() % 40;
      const std::uint32_t alt = std::min<std::uint32_t>(600, ust + boy);
      k.ekle(ust, alt);
      for (std::uint32_t s = ust; s < alt; ++s) eklenen[s] = true;
      if (k.araliklar().size() == SatirKumesi::EN_COK_ARALIK) sinira_vardi = true;
    }
    std::vector<bool> kapsanan(600, false);
    const auto& a = k.araliklar();
    ASSERT_LE(a.size(), SatirKumesi::EN_COK_ARALIK);
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_LT(a[i].ust, a[i].alt);
      if (i > 0) {
        ASSERT_LT(a[i - 1].alt, a[i].ust);
      }
      for (std::uint32_t s = a[i].ust; s < a[i].alt; ++s) kapsanan[s] = true;
    }
    for (std::uint32_t s = 0; s < 600; ++s) {
      if (eklenen[s]) {
        ASSERT_TRUE(kapsanan[s]) << s;
      }
      if (!sinira_vardi) {
        ASSERT_EQ(eklenen[s], kapsanan[s]) << s;
      }
    }
  }
}
