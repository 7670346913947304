#include "app/kabuk/tepsi_simgesi.hpp"

#include <gtest/gtest.h>

#include <array>

using namespace app;

namespace {

std::uint8_t alfa(const masaustu::Simge& s, std::uint32_t x, std::uint32_t y) {
  return s.rgba[(std::size_t{y} * s.genislik + x) * 4 + 3];
}

std::size_t boyali(const masaustu::Simge& s) {
  std::size_t n = 0;
  for (std::size_t i = 3; i < s.rgba.size(); i += 4) n += s.rgba[i] != 0;
  return n;
}

}  // namespace

TEST(TepsiSimgesi, GomuluDosyalarCizimdenYapilmis) {
  for (bool bagli : {false, true}) {
    auto png = tepsi_simgesi_png(bagli);
    // PNG signature: the embedded bytes are the files, not something else.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    auto s = tepsi_simgesi(bagli);
    ASSERT_TRUE(s) << s.error().mesaj;
    EXPECT_EQ(*s, tepsi_simgesi_ciz(bagli)) << "simgeler/*.png simge-ciz ile yeniden yazılmalı";
  }
}

TEST(TepsiSimgesi, BeyazSaydamUstundeDoluEkranBagliyken) {
  auto bos = tepsi_simgesi_ciz(false);
  auto bagli = tepsi_simgesi_ciz(true);
  for (auto* s : {&bos, &bagli}) {
    ASSERT_EQ(s->genislik, 68u);
    ASSERT_EQ(s->yukseklik, 36u);
    ASSERT_EQ(s->rgba.size(), 68u * 36 * 4);
    for (std::size_t i = 0; i < s->rgba.size(); i += 4)
      ASSERT_EQ((std::array{s->rgba[i], s->rgba[i + 1], s->rgba[i + 2]}), (std::array<std::uint8_t, 3>{255, 255, 255}));
    // Transparent corners, an opaque mark.
    EXPECT_EQ(alfa(*s, 0, 0), 0);
    EXPECT_EQ(alfa(*s, 67, 35), 0);
    EXPECT_EQ(alfa(*s, 11, 12), 255);
  }
  // The screen's middle: open while idle, filled while connected; its frame is there in both.
  EXPECT_EQ(alfa(bos, 46, 16), 0);
  EXPECT_EQ(alfa(bagli, 46, 16), 255);
  EXPECT_EQ(alfa(bos, 28, 16), 255);
  EXPECT_GT(boyali(bagli), boyali(bos));
}
