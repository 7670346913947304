/*
 * Drives DonguDurumu with explicit times offset from T0. It checks the frame-rate measurement, the
 * acknowledgement arithmetic, the congestion threshold, the controller's reaction to a lagging
 * peer and the battery rule.
 */
#include <gtest/gtest.h>

#include "ekran/dongu_durumu.hpp"

using namespace ekran;
using namespace std::chrono_literals;

namespace {

EkranAyari ekran_hz(std::uint32_t hz) {
  EkranAyari e;
  e.genislik = 1920;
  e.yukseklik = 1080;
  e.hz = hz;
  return e;
}

const ortak::MonotonZaman T0{std::chrono::hours{1}};

}  // namespace

TEST(OturumDonguDurumu, IlkOlcumHemenVeBaslangicHiziyla) {
  DonguDurumu d(ekran_hz(60), CihazAyari{}, {60000, 20490}, T0);
  // Ticking at the construction time means no time has elapsed, so there is no frame rate and no
  // rate change yet.
  auto t = d.tik(T0);
  EXPECT_EQ(t.kare_sn, 0u);
  EXPECT_EQ(t.kbit, 20490u);
  EXPECT_EQ(t.ucusta, 0u);
  EXPECT_FALSE(t.yeni_hiz);
}

TEST(OturumDonguDurumu, KareHiziTamSaniyedenSonraHesaplanir) {
  DonguDurumu d(ekran_hz(60), CihazAyari{}, {60000, 20000}, T0);
  auto simdi = T0;
  // 60 packets in four ticks: nothing until a whole second has passed.
  for (int adim = 1; adim <= 4; ++adim) {
    for (int i = 0; i < 15; ++i) d.onaylandi(d.paket_geldi());
    simdi += 250ms;
    // The fourth tick is the first a full second after construction: 60 packets / 1 s = 60.
    EXPECT_EQ(d.tik(simdi).kare_sn, adim < 4 ? 0u : 60u) << adim;
  }
  // 59 packets over the next second; it keeps 60 until then.
  for (int adim = 1; adim <= 4; ++adim) {
    for (int i = 0; i < (adim == 4 ? 14 : 15); ++i) d.onaylandi(d.paket_geldi());
    simdi += 250ms;
    EXPECT_EQ(d.tik(simdi).kare_sn, adim < 4 ? 60u : 59u) << adim;
  }
}

TEST(OturumDonguDurumu, YetmisBesPaketBirBucukCeyrekSaniyedeAltmis) {
  DonguDurumu d(ekran_hz(60), CihazAyari{}, {60000, 20000}, T0);
  for (int i = 0; i < 75; ++i) d.paket_geldi();
  EXPECT_EQ(d.tik(T0 + 1250ms).kare_sn, 60u);
}

TEST(OturumDonguDurumu, OnaylarVeTikaniklik) {
  struct Satir { std::uint32_t hz, esik; };
  // Thresholds are max(8, hz / 4): 60→15, 30→max(8, 7)=8, 120→30, 0→8. That many pending is
  // allowed; one more is congestion.
  for (auto s : {Satir{60, 15}, Satir{30, 8}, Satir{120, 30}, Satir{0, 8}}) {
    DonguDurumu d(ekran_hz(s.hz), CihazAyari{}, {60000, 20000}, T0);
    for (std::uint32_t i = 0; i < s.esik; ++i) d.paket_geldi();
    EXPECT_FALSE(d.tikanik()) << s.hz;
    d.paket_geldi();
    EXPECT_TRUE(d.tikanik()) << s.hz;
  }

  DonguDurumu d(ekran_hz(60), CihazAyari{}, {60000, 20000}, T0);
  for (int i = 0; i < 10; ++i) d.paket_geldi();
  d.onaylandi(6);
  d.onaylandi(3);  // an older acknowledgement changes nothing
  EXPECT_EQ(d.bekleyen(), 4u);
  d.onaylandi(50);  // beyond what was sent
  EXPECT_EQ(d.bekleyen(), 0u);
  // Packet 11 is still below the acknowledged 50, so nothing is pending.
  d.paket_geldi();
  EXPECT_EQ(d.bekleyen(), 0u);
}

TEST(OturumDonguDurumu, GeridekiEsHiziDusurur) {
  DonguDurumu d(ekran_hz(30), CihazAyari{}, {60000, 10000}, T0);
  for (int i = 0; i < 5; ++i) d.paket_geldi();  // threshold 4 at 30 Hz
  // Five pending is under the congestion threshold of 8 at 30 Hz, yet the controller is expected
  // to drop 10000 to 8500 by 500 ms.
  EXPECT_FALSE(d.tik(T0 + 400ms).yeni_hiz);
  auto t = d.tik(T0 + 500ms);
  EXPECT_EQ(t.yeni_hiz, 8500u);
  EXPECT_EQ(t.kbit, 8500u);
  EXPECT_EQ(t.ucusta, 5u);
}

TEST(OturumDonguDurumu, PilKurali) {
  CihazAyari ayar;
  ayar.pil_tasarrufu = true;
  DonguDurumu d(ekran_hz(60), ayar, {60000, 20000}, T0);
  // Saving turns on from the default off, and the lowered ceiling pulls the current rate down to
  // 8000.
  auto r = d.pil({15, false});
  EXPECT_EQ(r.yeni_hiz, 8000u);
  EXPECT_TRUE(r.tasarruf);
  EXPECT_EQ(d.kbit(), 8000u);
  r = d.pil({14, false});  // no change of state, nothing to send
  EXPECT_FALSE(r.yeni_hiz);
  EXPECT_TRUE(r.tasarruf);
  r = d.pil({14, true});  // charging: ceiling restored, rate stays until the controller climbs
  EXPECT_FALSE(r.yeni_hiz);
  EXPECT_FALSE(r.tasarruf);
  EXPECT_EQ(d.kbit(), 8000u);

  ayar.pil_tasarrufu = false;
  DonguDurumu kapali(ekran_hz(60), ayar, {60000, 20000}, T0);
  // With saving disabled in the device settings the state stays off, so no ceiling change is
  // reported.
  r = kapali.pil({5, false});
  EXPECT_FALSE(r.yeni_hiz);
  EXPECT_FALSE(r.tasarruf);
}
