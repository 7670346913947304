/*
 * Checks that a frame source built for a display captures, scales, encodes and injects input end
 * to end: on a virtual X server for both H.264 and HEVC, and on a simulated capture system when no
 * X display is used. Each test reads the report line the source writes to its output stream,
 * decodes packets with a test decoder, and compares the pictures by PSNR or checks that they
 * differ.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "ekran-win/cogaltma_sim.hpp"
#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ekran-win/test/cozucu.hpp"
#include "ekran-win/test/resim.hpp"
#include "ekran-win/test/xvfb.hpp"

using namespace ekranwin;
using namespace std::chrono_literals;

namespace {

constexpr double PSNR_ESIGI = 30.0;  // dB, after scaling 320×240 down to 160×120 and back up

// Polls up to 50 times, 100 ms each, and returns the first packet; an empty poll means nothing was
// ready yet, while an error fails the test and ends the search.
std::optional<ekran::KodluPaket> ilk_paket(ekran::KareKaynagi& k) {
  for (int i = 0; i < 50; ++i) {
    auto p = k.sonraki_kare(100ms, false);
    EXPECT_TRUE(p) << (p ? "" : p.error().mesaj);
    if (!p) return std::nullopt;
    if (*p) return *p;
  }
  return std::nullopt;
}

// Scales a picture the way the stream does, for comparison with the decoded one.
Doku kucult(const Doku& d, std::uint32_t w, std::uint32_t h) {
  Doku k = Doku::yeni(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      for (int i = 0; i < 3; ++i) {
        // Each output pixel averages the 2×2 block at its scaled source position: from 320×240 to
        // 160×120, output (10, 5) averages source pixels (20..21, 10..11).
        const std::uint32_t sx = x * d.genislik / w, sy = y * d.yukseklik / h;
        k.piksel(x, y)[i] = static_cast<std::uint8_t>(
            (d.piksel(sx, sy)[i] + d.piksel(sx + 1, sy)[i] + d.piksel(sx, sy + 1)[i] + d.piksel(sx + 1, sy + 1)[i]) / 4);
      }
    }
  return k;
}

class KaynakX11 : public ::testing::TestWithParam<ekran::Kodek> {};

}  // namespace

TEST_P(KaynakX11, AynaKipiEkraniKodlarGirdiyiUygular) {
  auto x = test::Xvfb::baslat(320, 240);
  ASSERT_TRUE(x) << x.error().mesaj;
  const Doku resim = test::bilinen_resim(320, 240);
  ASSERT_TRUE((*x)->ciz(resim));
  (*x)->imleci_tasi(319, 239);  // the pointer waits in the corner, which the comparison leaves out

  auto ortam = platform_ortami((*x)->gorunum());
  std::ostringstream cikti;
  ortam->cikti = &cikti;
  EkranFabrikasi fabrika(ortam, std::nullopt, true);
  ekran::EkranAyari ayar;
  ayar.genislik = 160;
  ayar.yukseklik = 120;
  ayar.hz = 60;
  ayar.codec = GetParam();
  ayar.kip = ekran::EkranKipi::Ayna;
  auto c = fabrika.olustur(ayar, {}, 2000);
  ASSERT_TRUE(c) << c.error().mesaj;
  const bool hevc = GetParam() == ekran::Kodek::Hevc;
  // The report names the captured display, its size, the stream size and rate, and the encoder
  // picked for the codec.
  EXPECT_EQ(cikti.str(), fmt::format("yakalanan: {}.0 320×240 → akış 160×120 @60 | {}\n", (*x)->gorunum(),
                                     hevc ? "x265" : "x264"));

  auto p = ilk_paket(*c->kaynak);
  ASSERT_TRUE(p);
  // The first packet of a stream must be a key frame, so the decoder can decode it on its own.
  EXPECT_TRUE(p->anahtar);
  test::Cozucu cozucu(hevc);
  auto kareler = cozucu.coz(p->veri);
  ASSERT_TRUE(kareler && kareler->size() == 1u);
  Doku beklenen = kucult(resim, 160, 120);
  Doku cozulen = std::move((*kareler)[0].bgra);
  // Leave out the bottom-right corner where the pointer is drawn.
  for (std::uint32_t y = 100; y < 120; ++y)
    for (std::uint32_t xx = 140; xx < 160; ++xx) std::memcpy(cozulen.piksel(xx, y), beklenen.piksel(xx, y), 3);
  // With the expected pixels copied into the pointer's corner, that area adds no error, so the
  // pointer cannot pull the PSNR down.
  EXPECT_GT(test::psnr(cozulen, beklenen), PSNR_ESIGI);

  // The injector made with the source acts on the same display.
  c->enjektor->uygula(ekran::girdi::FareMutlak{0, 0});
  // Retried through test::sonunda rather than checked once, since the server need not show the
  // move at once.
  EXPECT_TRUE(test::sonunda([&] { return (*x)->imlec() == std::pair{0, 0}; }));
}

// Names the instances H264 and Hevc so each codec's run is reported separately.
INSTANTIATE_TEST_SUITE_P(Kodekler, KaynakX11, ::testing::Values(ekran::Kodek::H264, ekran::Kodek::Hevc),
                         [](const auto& i) { return i.param == ekran::Kodek::Hevc ? "Hevc" : "H264"; });

TEST(KaynakSim, XYokkenCizilenEkranHareketliKodlanir) {
  KaynakOrtami ortam;
  auto sistem = sim_yakalama_sistemi(tek_sim_ekrani(), 60);
  ortam.yakalama = sistem.get();
  std::ostringstream cikti;
  ortam.cikti = &cikti;
  ekran::EkranAyari ayar;
  ayar.genislik = 480;
  ayar.yukseklik = 270;
  ayar.hz = 60;
  ayar.kip = ekran::EkranKipi::Genislet;  // no virtual display here: the main screen
  // With no X display, the simulated 1920×1080 screen is captured and scaled to 480×270.
  auto c = kare_kaynagi_olustur(ortam, std::nullopt, true, ayar, {}, 3000);
  ASSERT_TRUE(c) << c.error().mesaj;
  EXPECT_EQ(cikti.str(), "yakalanan: SIM1 1920×1080 → akış 480×270 @60 | x264\n");
  test::Cozucu cozucu(false);
  std::vector<Doku> kareler;
  // Stops after three decoded frames or 200 polls of 50 ms, whichever comes first; only the first
  // packet may be a key frame.
  for (int i = 0; i < 200 && kareler.size() < 3; ++i) {
    auto p = c->kaynak->sonraki_kare(50ms, false);
    ASSERT_TRUE(p) << p.error().mesaj;
    if (!*p) continue;
    EXPECT_EQ((*p)->anahtar, kareler.empty());
    auto k = cozucu.coz((*p)->veri);
    ASSERT_TRUE(k && k->size() == 1u);
    kareler.push_back(std::move((*k)[0].bgra));
  }
  ASSERT_EQ(kareler.size(), 3u);
  EXPECT_NE(kareler[0].veri, kareler[1].veri);  // the content moves
  EXPECT_NE(kareler[1].veri, kareler[2].veri);
  // The input is recorded: nothing to inject into.
  EXPECT_EQ(c->enjektor->uygula(ekran::girdi::FareMutlak{1, 1}), std::nullopt);
}
