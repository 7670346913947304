/*
 * Checks the bitrate controller step by step: its clamping, its congestion threshold, the 0.5 s
 * cut and 2 s raise timing, ceiling changes and the battery rule. Also checks simdi_mikrosaniye's
 * conversion of a fake wall clock.
 */
#include <gtest/gtest.h>

#include "ekran/hiz.hpp"
#include "ekran/zaman.hpp"

using namespace ekran;
using namespace std::chrono_literals;

namespace {

// Starting at 100 s leaves room to test a step whose clock reads earlier than T0.
const ortak::MonotonZaman T0{100s};

// Every controller here uses HIZ_TABANI (2000) as its floor and starts its change timer at T0, so
// the first cut is allowed at T0 + 500ms.
HizDenetci denetci(std::uint32_t guncel = 10000, std::uint32_t en_cok = 60000) {
  return HizDenetci::yeni(guncel, HIZ_TABANI, en_cok, T0);
}

constexpr HizAdimi AYNI(std::uint32_t hiz) { return {false, hiz}; }
constexpr HizAdimi YENI(std::uint32_t hiz) { return {true, hiz}; }

}  // namespace

TEST(HizDenetci, BaslangicSinirlaraCekilir) {
  EXPECT_EQ(HizDenetci::yeni(100, 2000, 60000, T0).guncel(), 2000u);
  EXPECT_EQ(HizDenetci::yeni(70000, 2000, 60000, T0).guncel(), 60000u);
  // With en_az equal to en_cok the start value can only be that one rate.
  EXPECT_EQ(HizDenetci::yeni(5000, 2000, 2000, T0).guncel(), 2000u);
}

TEST(HizDenetci, TikanmaEsigiHzIleBuyur) {
  // 0.5 s after the last change a congested link loses 15 %; an uncongested idle one keeps its rate.
  struct Durum { std::uint32_t hz, yolda; bool tikali; };
  // At hz 0 the eighth is 0, and at 60 it is 7; each pair sits just at and just over the
  // threshold. kare_gitti is false, so only congestion can change the rate.
  const std::vector<Durum> tablo{
      {30, 4, false}, {30, 5, true},    // 30 ÷ 8 = 3, raised to 4
      {0, 4, false},  {0, 5, true},
      {60, 7, false}, {60, 8, true},
      {120, 15, false}, {120, 16, true},
  };
  for (auto& d : tablo) {
    auto h = denetci();
    EXPECT_EQ(h.adim(d.yolda, d.hz, false, T0 + 500ms), d.tikali ? YENI(8500) : AYNI(10000))
        << d.hz << " " << d.yolda;
  }
}

TEST(HizDenetci, TikaliBaglantiYarimSaniyedeBirDuser) {
  auto h = denetci();
  // 400 ms after T0 is too soon to cut.
  EXPECT_EQ(h.adim(5, 30, true, T0 + 400ms), AYNI(10000));
  EXPECT_EQ(h.adim(5, 30, true, T0 - 1s), AYNI(10000));  // a clock that reads earlier changes nothing
  EXPECT_EQ(h.adim(5, 30, true, T0 + 500ms), YENI(8500));
  // 999 ms is only 499 ms after the cut at 500 ms; at 1000 ms, 8500 × 0.85 gives 7225.
  EXPECT_EQ(h.adim(5, 30, true, T0 + 999ms), AYNI(8500));
  EXPECT_EQ(h.adim(5, 30, true, T0 + 1000ms), YENI(7225));

  auto alt = denetci(2100);
  EXPECT_EQ(alt.adim(5, 30, true, T0 + 1s), YENI(2000));  // 1785, held at the floor
  // At the floor a further cut yields the same rate, so no change is reported.
  EXPECT_EQ(alt.adim(5, 30, true, T0 + 2s), AYNI(2000));
}

TEST(HizDenetci, SakinBaglantiIkiSaniyedeBirYukselir) {
  auto h = denetci();
  const auto t1 = T0 + 10s;
  EXPECT_EQ(h.adim(0, 60, true, t1), AYNI(10000));  // the calm period starts
  EXPECT_EQ(h.adim(0, 60, true, t1 + 1999ms), AYNI(10000));
  // Exactly 2 s of calm raises 10000 by 8 %. The calm period then restarts, so 3 s is too soon and
  // 4 s gives 10800 × 1.08 = 11664.
  EXPECT_EQ(h.adim(0, 60, true, t1 + 2s), YENI(10800));
  EXPECT_EQ(h.adim(0, 60, true, t1 + 3s), AYNI(10800));
  EXPECT_EQ(h.adim(0, 60, true, t1 + 4s), YENI(11664));
}

TEST(HizDenetci, KaresizVeTikaliAdimSakinligiYenidenBaslatir) {
  // The congested case cuts at t1 + 1s because the last change is still T0, so ara.hiz is 8500;
  // the idle case keeps 10000.
  for (auto [yolda, kare] : {std::pair{0u, false}, std::pair{5u, true}}) {
    auto h = denetci();
    const auto t1 = T0 + 10s;
    EXPECT_EQ(h.adim(0, 30, true, t1), AYNI(10000));
    // an idle step, or a congested one (the rate falls), ends the calm period
    auto ara = h.adim(yolda, 30, kare, t1 + 1s);
    EXPECT_EQ(h.adim(0, 30, true, t1 + 2s), AYNI(ara.hiz));  // starts again here
    EXPECT_EQ(h.adim(0, 30, true, t1 + 3s), AYNI(ara.hiz));
    // The rate rises only once 2 s have passed since the restart at t1 + 2s.
    EXPECT_EQ(h.adim(0, 30, true, t1 + 4s).degisti, true);
  }
}

TEST(HizDenetci, TavandaSakinlikYenidenBaslarAmaDegisimBildirilmez) {
  auto h = denetci(60000, 60000);
  EXPECT_EQ(h.adim(0, 60, true, T0), AYNI(60000));
  // 64800 is clamped back to 60000, so nothing is reported, yet the calm period restarts.
  EXPECT_EQ(h.adim(0, 60, true, T0 + 2s), AYNI(60000));  // a new calm period starts at 2 s
  EXPECT_FALSE(h.ust_siniri_ayarla(70000));
  // Only 1.5 s has passed since that restart, though 3.5 s since T0; at T0 + 4s the raised ceiling
  // lets 64800 through.
  EXPECT_EQ(h.adim(0, 60, true, T0 + 3500ms), AYNI(60000));
  EXPECT_EQ(h.adim(0, 60, true, T0 + 4s), YENI(64800));
}

TEST(HizDenetci, UstSinir) {
  auto h = denetci(20000);
  EXPECT_TRUE(h.ust_siniri_ayarla(8000));
  EXPECT_EQ(h.guncel(), 8000u);
  EXPECT_EQ(h.en_cok(), 8000u);
  EXPECT_FALSE(h.ust_siniri_ayarla(60000));  // restoring the ceiling does not raise the rate
  EXPECT_EQ(h.guncel(), 8000u);
  EXPECT_TRUE(h.ust_siniri_ayarla(1000));   // never below the floor
  // A ceiling under the floor is raised to en_az (2000), and the current rate follows it down.
  EXPECT_EQ(h.en_cok(), 2000u);
  EXPECT_EQ(h.guncel(), 2000u);

  // Lowering the ceiling is not a change of the controller's own: the 0.5 s wait still counts from T0.
  auto g = denetci(20000);
  EXPECT_TRUE(g.ust_siniri_ayarla(9000));
  // The cut starts from the lowered rate: 9000 × 0.85 = 7650.
  EXPECT_EQ(g.adim(5, 30, true, T0 + 500ms), YENI(7650));
}

TEST(PilKurali, TasarrufDurumu) {
  // Each row holds the percentage, charging, the device setting and the expected result; 21 % is
  // the first level that is not low.
  struct Durum { std::uint8_t yuzde; bool sarj, ayar, tasarruf; };
  const std::vector<Durum> tablo{
      {20, false, true, true}, {0, false, true, true},   {21, false, true, false},
      {20, true, true, false}, {20, false, false, false}, {100, false, true, false},
  };
  for (auto& d : tablo)
    EXPECT_EQ(pil_tasarrufu_gecerli(mesaj::Pil{d.yuzde, d.sarj}, d.ayar), d.tasarruf)
        << int(d.yuzde) << d.sarj << d.ayar;
}

TEST(PilKurali, TavanDusuyorVeGeriGeliyor) {
  auto h = denetci(20000, 60000);
  // Battery saving caps 60000 at 8000 and pulls 20000 down; leaving it restores the 60000 ceiling
  // without raising the rate.
  EXPECT_TRUE(h.ust_siniri_ayarla(pil_tavani(60000, true)));
  EXPECT_EQ(h.guncel(), 8000u);
  EXPECT_FALSE(h.ust_siniri_ayarla(pil_tavani(60000, false)));
  EXPECT_EQ(h.en_cok(), 60000u);
  EXPECT_EQ(h.guncel(), 8000u);
  // The battery ceiling is a minimum, so a session ceiling of 8000 stays 8000.
  EXPECT_EQ(pil_tavani(8000, true), 8000u);
  EXPECT_EQ(pil_tavani(25000, true), 8000u);
  EXPECT_EQ(pil_tavani(25000, false), 25000u);
}

TEST(Zaman, SimdiMikrosaniye) {
  using ortak::DuvarZamani;
  struct Durum { DuvarZamani t; std::uint64_t us; };
  // Times before the epoch read as 0, and sub-microsecond parts are dropped: 1,234,567 ns gives
  // 1234.
  const std::vector<Durum> tablo{
      {DuvarZamani{-1ns}, 0},
      {DuvarZamani{-10s}, 0},
      {DuvarZamani{0s}, 0},
      {DuvarZamani{999ns}, 0},
      {DuvarZamani{1'234'567ns}, 1234},
      {DuvarZamani{1'700'000'000s}, 1'700'000'000'000'000},
  };
  for (auto& d : tablo) {
    ortak::SahteSaat s(d.t);
    EXPECT_EQ(simdi_mikrosaniye(s), d.us) << d.t.time_since_epoch().count();
  }
  // The call without a clock is only checked to read past the last row's value.
  EXPECT_GT(simdi_mikrosaniye(), 1'700'000'000'000'000u);
}
