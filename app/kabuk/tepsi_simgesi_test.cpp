#include "app/kabuk/tepsi_simgesi.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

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

using Renk = std::array<double, 3>;  // sRGB, 0 to 255

// WCAG relative luminance and contrast ratio.
double parlaklik(const Renk& r) {
  auto dogrusal = [](double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * dogrusal(r[0]) + 0.7152 * dogrusal(r[1]) + 0.0722 * dogrusal(r[2]);
}

double karsitlik(const Renk& a, const Renk& b) {
  auto [k, b2] = std::minmax(parlaklik(a), parlaklik(b));
  return (b2 + 0.05) / (k + 0.05);
}

// The colour pixel i shows composited over a panel of colour `zemin`.
Renk ustunde(const masaustu::Simge& s, std::size_t i, const Renk& zemin) {
  double a = s.rgba[i * 4 + 3] / 255.0;
  Renk r;
  for (int k = 0; k < 3; ++k) r[k] = a * s.rgba[i * 4 + k] + (1 - a) * zemin[k];
  return r;
}

// How the white mark stands out from a panel: the lowest contrast against the panel that a way in
// from the panel (a transparent pixel or the image's edge) to an opaque white pixel must cross,
// going between neighbouring pixels (the diagonals too) and counting each way by its pixel of the
// highest contrast, the white pixel included. 0 when there is no white pixel.
double sinir_karsitligi(const masaustu::Simge& s, const Renk& zemin) {
  const int g = static_cast<int>(s.genislik), y = static_cast<int>(s.yukseklik);
  std::vector<double> k(s.rgba.size() / 4), en(k.size(), INFINITY);
  using Oge = std::tuple<double, int>;
  std::priority_queue<Oge, std::vector<Oge>, std::greater<>> sira;
  for (int i = 0; i < g * y; ++i) {
    k[i] = karsitlik(ustunde(s, i, zemin), zemin);
    int px = i % g, py = i / g;
    if (s.rgba[i * 4 + 3] == 0 || px == 0 || py == 0 || px == g - 1 || py == y - 1) {
      en[i] = k[i];
      sira.emplace(k[i], i);
    }
  }
  while (!sira.empty()) {
    auto [m, i] = sira.top();
    sira.pop();
    if (m > en[i]) continue;
    if (s.rgba[i * 4 + 3] == 255 && s.rgba[i * 4] == 255 && s.rgba[i * 4 + 1] == 255 && s.rgba[i * 4 + 2] == 255) return m;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = i % g + dx, ny = i / g + dy;
        if (nx < 0 || ny < 0 || nx >= g || ny >= y) continue;
        int n = ny * g + nx;
        double yeni = std::max(m, k[n]);
        if (yeni < en[n]) {
          en[n] = yeni;
          sira.emplace(yeni, n);
        }
      }
  }
  return 0;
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

TEST(TepsiSimgesi, KoyuKenarliBeyazIsaretDoluEkranBagliyken) {
  auto bos = tepsi_simgesi_ciz(false);
  auto bagli = tepsi_simgesi_ciz(true);
  const auto& kenar = TEPSI_SIMGESI_KENAR_RENGI;
  for (auto* s : {&bos, &bagli}) {
    ASSERT_EQ(s->genislik, 68u);
    ASSERT_EQ(s->yukseklik, 36u);
    ASSERT_EQ(s->rgba.size(), 68u * 36 * 4);
    // Every drawn pixel is white, the edge's colour or a mix of the two, the same mix in each
    // channel.
    for (std::size_t i = 0; i < s->rgba.size(); i += 4) {
      if (s->rgba[i + 3] == 0) continue;
      double pay = (255.0 - s->rgba[i]) / (255 - kenar[0]);
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(s->rgba[i + k], 255 - pay * (255 - kenar[k]), 1) << i / 4;
    }
    // Transparent corners, an opaque white mark.
    EXPECT_EQ(alfa(*s, 0, 0), 0);
    EXPECT_EQ(alfa(*s, 67, 35), 0);
    EXPECT_EQ(alfa(*s, 11, 12), 255);
    EXPECT_EQ(s->rgba[(12 * 68 + 11) * 4], 255);
  }
  // The screen's middle: open while idle, filled while connected; its frame is there in both.
  EXPECT_EQ(alfa(bos, 46, 16), 0);
  EXPECT_EQ(alfa(bagli, 46, 16), 255);
  EXPECT_EQ(alfa(bos, 28, 16), 255);
  EXPECT_GT(boyali(bagli), boyali(bos));
}

// On xfce's default light panel and on a dark one, each image's white mark is set off from the
// panel by at least 3:1: by its dark edge on the light panel, by the white itself on the dark.
TEST(TepsiSimgesi, AcikVeKoyuPanelde) {
  struct Panel {
    const char* ad;
    Renk renk;
  };
  for (auto panel : {Panel{"açık #F6F5F4", {0xf6, 0xf5, 0xf4}}, Panel{"koyu #2B2B2B", {0x2b, 0x2b, 0x2b}}})
    for (bool bagli : {false, true}) {
      auto s = tepsi_simgesi(bagli);
      ASSERT_TRUE(s) << s.error().mesaj;
      double k = sinir_karsitligi(*s, panel.renk);
      EXPECT_GE(k, 3.0) << panel.ad << (bagli ? ", bağlı" : ", boş") << ": " << k << ":1";
    }
}
