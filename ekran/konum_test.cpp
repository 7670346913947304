#include <gtest/gtest.h>

#include "ekran/konum.hpp"

using namespace ekran;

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
    auto [x, y] = sanal_ekran_konumu(s.yer, s.kayma, 1280, 800, 1920, 1080);
    EXPECT_EQ(x, s.x) << static_cast<int>(s.yer);
    EXPECT_EQ(y, s.y) << static_cast<int>(s.yer);
  }
}

TEST(Konum, KucukEkrandaBindirmeEnAzBirPikseldir) {
  auto [x, y] = sanal_ekran_konumu(Yerlesim::Sag, 0, 4, 5, 1920, 1080);
  EXPECT_EQ(x, 1920);
  EXPECT_EQ(y, 1 - 5);
}
