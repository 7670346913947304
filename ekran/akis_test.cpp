/*
 * Tests the stream parameter functions both alone and chained as the handshake chains them. The
 * checks cover size, rate, codec, retina, mode, stream count and the rate limits from
 * hiz_sinirlari. Most tests are tables whose rows hold the input and the expected result, with the
 * row's label or inputs streamed into each failure message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ekran/akis.hpp"
#include "ekran/hiz.hpp"

using namespace ekran;

namespace {

// A peer screen with 264 dpi and H.264 only unless given; every other field keeps its default.
TabletBilgisi tablet(std::uint32_t w, std::uint32_t h, std::uint32_t hz, std::uint16_t dpi = 264,
                     std::vector<Kodek> kodekler = {Kodek::H264}) {
  TabletBilgisi b;
  b.genislik = w;
  b.yukseklik = h;
  b.hz = hz;
  b.dpi = dpi;
  b.kodekler = std::move(kodekler);
  return b;
}

// Stream settings and the rate limits derived from them, compared together for each row.
struct Sonuc {
  EkranAyari ekran;
  HizSinirlari hiz;
};

// What the handshake does with the host's limits (60000 kbit/s, 600000000 pixels/s, 1 stream).
Sonuc el_sikis(const TabletBilgisi& bilgi, const CihazAyari& ayar) {
  // The device's wishes apply before the preset, so the preset caps the already reduced rate and
  // size.
  auto b = kaliteyi_uygula(cihaz_ayarini_uygula(bilgi, ayar), ayar.kalite);
  // With one stream allowed, the whole budget goes to the single stream whatever the peer asks.
  auto [sayi, butce] = akis_payi(1, 600'000'000, b.akis_sayisi);
  auto ekran = oturum_ayarini_uygula(akis_parametreleri(b, butce, sayi), ayar);
  return {ekran, hiz_sinirlari(ekran, ayar.kalite, 60000)};
}

// Device settings that differ from the defaults only in the preset.
CihazAyari kaliteli(Kalite k) {
  CihazAyari a;
  a.kalite = k;
  return a;
}

}  // namespace

TEST(Akis, ElSikismaSonuclari) {
  struct Durum {
    const char* ad;
    TabletBilgisi bilgi;
    Kalite kalite;
    std::uint32_t w, h, hz;
    Kodek codec;
    bool retina;
    std::uint32_t baslangic, en_cok;
  };
  // Rows give the expected size, rate, codec and retina, then the start and ceiling rates in
  // kbit/s.
  const std::vector<Durum> tablo{
      {"0 Hz okunur 60", tablet(1920, 1200, 0, 132), Kalite::EnIyi, 1920, 1200, 60, Kodek::H264, false, 8437, 60000},
      // 2732×2048×120 = 671416320 exceeds the budget, ×60 fits; 335708160 >> 14 = 20490
      {"butce yariya indirir", tablet(2732, 2048, 120, 264, {Kodek::H264, Kodek::Hevc}), Kalite::EnIyi, 2732, 2048, 60,
       Kodek::Hevc, true, 20490, 60000},
      // 1600 × (2048×1600÷2732 = 1199 → 1198); 1600×1198×30 >> 14 = 3509
      {"pil tasarrufu kuculturur", tablet(2732, 2048, 120, 264, {Kodek::Hevc}), Kalite::PilTasarrufu, 1600, 1198, 30,
       Kodek::Hevc, false, 3509, 8000},
      {"dengeli", tablet(2732, 2048, 120), Kalite::Dengeli, 2732, 2048, 60, Kodek::H264, true, 20490, 25000},
      {"retina 2000 ve 200 dpi", tablet(2000, 1500, 60, 264), Kalite::EnIyi, 2000, 1500, 60, Kodek::H264, true, 10986,
       60000},
      {"199 dpi retina degil", tablet(2000, 1500, 60, 199), Kalite::EnIyi, 2000, 1500, 60, Kodek::H264, false, 10986,
       60000},
      {"1999 genislik retina degil", tablet(1999, 1500, 60, 264), Kalite::EnIyi, 1998, 1500, 60, Kodek::H264, false,
       10975, 60000},
      {"pil tasarrufu 2048", tablet(2048, 1536, 60, 264), Kalite::PilTasarrufu, 1600, 1200, 30, Kodek::H264, false,
       3515, 8000},
      // 640×480×30 = 9216000 >> 14 = 562, raised to the floor
      {"baslangic tabana cikar", tablet(640, 480, 30), Kalite::EnIyi, 640, 480, 30, Kodek::H264, false, 2000, 60000},
      {"dikey tablet pil tasarrufu", tablet(1536, 2048, 0), Kalite::PilTasarrufu, 1200, 1600, 30, Kodek::H264, false,
       3515, 8000},
  };
  for (auto& d : tablo) {
    auto s = el_sikis(d.bilgi, kaliteli(d.kalite));
    EXPECT_EQ(s.ekran.genislik, d.w) << d.ad;
    EXPECT_EQ(s.ekran.yukseklik, d.h) << d.ad;
    EXPECT_EQ(s.ekran.hz, d.hz) << d.ad;
    EXPECT_EQ(s.ekran.codec, d.codec) << d.ad;
    EXPECT_EQ(s.ekran.retina, d.retina) << d.ad;
    // The host allows one stream, so every row ends with one.
    EXPECT_EQ(s.ekran.akis_sayisi, 1) << d.ad;
    // HizSinirlari is built ceiling first, start second.
    EXPECT_EQ(s.hiz, (HizSinirlari{d.en_cok, d.baslangic})) << d.ad;
  }
}

TEST(Akis, CihazinCozunurlukIstegi) {
  struct Durum { std::uint32_t istek, w, h; };
  const std::vector<Durum> tablo{
      {500, 640, 400},    // raised to 640
      {3000, 1280, 800},  // lowered to the peer's width
      {1000, 1000, 624},  // 800×1000÷1280 = 625, rounded down to even
      {1001, 1000, 624},  // odd width too
      {1280, 1280, 800},
  };
  for (auto& d : tablo) {
    CihazAyari a;
    // Only the width of the pair is read; the 0 height is never used.
    a.cozunurluk = {{d.istek, 0}};
    // The peer is 1280×800 at 60 Hz, so the height follows 800 ÷ 1280 of the width and the rate is
    // untouched.
    auto b = cihaz_ayarini_uygula(tablet(1280, 800, 60), a);
    EXPECT_EQ(b.genislik, d.w) << d.istek;
    EXPECT_EQ(b.yukseklik, d.h) << d.istek;
    EXPECT_EQ(b.hz, 60u);
  }
  // Without a wish the size stays as the peer sent it, odd or not.
  auto b = cihaz_ayarini_uygula(tablet(1281, 801, 60), CihazAyari{});
  // The whole info compares equal, so nothing else changed either.
  EXPECT_EQ(b, tablet(1281, 801, 60));
}

TEST(Akis, CihazinHzIstegi) {
  struct Durum { std::uint32_t tablet_hz, istek, sonuc; Kalite kalite; std::uint32_t akis_hz; };
  // A wish of 0 still sets the optional and caps 120 to 0. The stream stage then reads 0 as 60, or
  // as the preset's cap of 60 or 30.
  const std::vector<Durum> tablo{
      {120, 75, 75, Kalite::EnIyi, 75},
      {0, 75, 75, Kalite::EnIyi, 75},
      {60, 75, 60, Kalite::EnIyi, 60},
      {120, 0, 0, Kalite::EnIyi, 60},
      {120, 0, 0, Kalite::Dengeli, 60},
      {120, 0, 0, Kalite::PilTasarrufu, 30},
      {120, 75, 75, Kalite::Dengeli, 60},
      {120, 25, 25, Kalite::PilTasarrufu, 30},  // 25 is kept by the preset, then raised to 30
  };
  for (auto& d : tablo) {
    CihazAyari a;
    a.hz = d.istek;
    a.kalite = d.kalite;
    auto b = cihaz_ayarini_uygula(tablet(1280, 800, d.tablet_hz), a);
    EXPECT_EQ(b.hz, d.sonuc) << d.tablet_hz << " " << d.istek;
    // The full handshake adds the preset and the 30..120 clamp on top of the device's cap.
    EXPECT_EQ(el_sikis(tablet(1280, 800, d.tablet_hz), a).ekran.hz, d.akis_hz) << d.tablet_hz << " " << d.istek;
  }
}

TEST(Akis, HzSinirlariVeButce) {
  constexpr auto EN_BUYUK = std::numeric_limits<std::uint64_t>::max();
  // It is even, so rounding keeps it. Its square still fits in 64 bits, but the square times 60 or
  // 120 does not, so the rate falls to a quarter and is raised to 30.
  constexpr std::uint32_t DEV = 0xFFFFFFFE;
  struct Durum { std::uint32_t w, h, hz; std::uint64_t butce; std::uint32_t sonuc; };
  const std::vector<Durum> tablo{
      {1280, 800, 144, EN_BUYUK, 120},
      {1280, 800, 20, EN_BUYUK, 30},
      {1280, 800, 0, EN_BUYUK, 60},
      {1280, 800, 120, 1280 * 800 * 120, 120},      // exactly the budget fits
      {1280, 800, 120, 1280 * 800 * 120 - 1, 60},   // half fits
      {1280, 800, 120, 1280 * 800 * 60 - 1, 30},    // not even half: a quarter
      {1280, 800, 60, 1, 30},                       // 15 raised to 30
      {1281, 801, 60, 1280 * 800 * 60, 60},         // the budget sees the even size
      {DEV, DEV, 120, EN_BUYUK, 30},                // a product past 64 bits exceeds any budget
  };
  for (auto& d : tablo) {
    auto e = akis_parametreleri(tablet(d.w, d.h, d.hz), d.butce, 1);
    EXPECT_EQ(e.hz, d.sonuc) << d.w << "x" << d.h << "@" << d.hz << " " << d.butce;
    // Whatever the input, the stream's sides come out even.
    EXPECT_EQ(e.genislik % 2, 0u);
    EXPECT_EQ(e.yukseklik % 2, 0u);
  }
  // The start rate of such a stream saturates and ends at the ceiling.
  auto e = akis_parametreleri(tablet(DEV, DEV, 120), EN_BUYUK, 1);
  EXPECT_EQ(hiz_sinirlari(e, Kalite::EnIyi, 60000), (HizSinirlari{60000, 60000}));
  EXPECT_FALSE(piksel_hizi(DEV, DEV, 120));
  EXPECT_EQ(piksel_hizi(DEV, DEV, 1), std::uint64_t{DEV} * DEV);
}

TEST(Akis, KodekKipVeOturumAyarlari) {
  struct Durum { std::vector<Kodek> kodekler; Kodek codec; };
  // HEVC wins wherever it appears in the list; an empty list falls back to H.264.
  for (auto& d : std::vector<Durum>{{{Kodek::H264, Kodek::Hevc}, Kodek::Hevc},
                                    {{Kodek::Hevc, Kodek::H264}, Kodek::Hevc},
                                    {{Kodek::H264}, Kodek::H264},
                                    {{}, Kodek::H264}})
    EXPECT_EQ(akis_parametreleri(tablet(1280, 800, 60, 0, d.kodekler), 600'000'000, 1).codec, d.codec);

  struct Kip { bool dokunmatik, ayna; EkranKipi kip; };
  // Touch mode is never replaced by mirroring; mirroring only replaces extend.
  for (auto& d : std::vector<Kip>{{true, true, EkranKipi::Dokunmatik},
                                  {true, false, EkranKipi::Dokunmatik},
                                  {false, true, EkranKipi::Ayna},
                                  {false, false, EkranKipi::Genislet}}) {
    auto b = tablet(1280, 800, 60);
    b.dokunmatik = d.dokunmatik;
    CihazAyari a;
    a.ayna = d.ayna;
    EXPECT_EQ(el_sikis(b, a).ekran.kip, d.kip) << d.dokunmatik << d.ayna;
  }

  // Stream settings start with strip, input and clipboard on, and the session's settings can turn
  // all three off.
  auto e = akis_parametreleri(tablet(1280, 800, 60), 600'000'000, 1);
  EXPECT_TRUE(e.serit && e.girdi && e.pano);
  CihazAyari a;
  a.serit = false;
  a.girdi = false;
  a.pano = false;
  auto o = oturum_ayarini_uygula(e, a);
  EXPECT_FALSE(o.serit || o.girdi || o.pano);
}

TEST(Akis, AkisPayi) {
  struct Durum { std::uint8_t en_cok, istenen; std::uint64_t butce; std::uint8_t sayi; std::uint64_t pay; };
  // The last row divides before multiplying, so the largest budget yields max ÷ 4 × 4 without
  // overflow.
  const std::vector<Durum> tablo{
      {1, 0, 600'000'000, 1, 600'000'000},
      {1, 3, 600'000'000, 1, 600'000'000},
      {0, 2, 600'000'000, 1, 600'000'000},  // a limit of 0 is read as 1
      {4, 3, 1001, 3, 750},                 // 3 × (1001 ÷ 4)
      {2, 0, 1000, 1, 500},
      {4, 255, std::numeric_limits<std::uint64_t>::max(), 4, std::numeric_limits<std::uint64_t>::max() / 4 * 4},
  };
  for (auto& d : tablo) {
    EXPECT_EQ(akis_payi(d.en_cok, d.butce, d.istenen), std::make_pair(d.sayi, d.pay))
        << int(d.en_cok) << " " << int(d.istenen);
  }
  struct Sayi { std::uint8_t verilen, sonuc; };
  // The stream settings clamp the count to 1..8 by themselves, without akis_payi.
  for (auto& d : std::vector<Sayi>{{0, 1}, {1, 1}, {8, 8}, {9, 8}})
    EXPECT_EQ(akis_parametreleri(tablet(1280, 800, 60), 600'000'000, d.verilen).akis_sayisi, d.sonuc);
}
