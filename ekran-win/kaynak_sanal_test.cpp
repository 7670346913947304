/*
 * Exercises the factory on the simulated machine without an X display: extend mode with the driver
 * installed, the fallback to the main screen without it, and the recorded input device following
 * an output that is resized mid-session. Each test unsets DISPLAY first so platform_ortami takes
 * the services path, and redirects the capture line into a string stream to check it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "ekran-win/girdi.hpp"
#include "ekran-win/girdi_kaydi.hpp"
#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ekran-win/sanal.hpp"
#include "ekran-win/test/cozucu.hpp"
#include "ekran-win/test/sanal_makine.hpp"

using namespace ekranwin;
using namespace std::chrono_literals;

// Extend mode on the simulated machine: the factory brings up its virtual display, captures it as a
// screen we draw, and switches it off when the source goes.
TEST(KaynakSanal, GenisletSanalEkraniAcarYakalarVeKapatir) {
  // Without this, a DISPLAY set in the test environment would make platform_ortami choose X11
  // capture.
  unsetenv("DISPLAY");
  test::SanalMakine m;
  // Installs the driver, so extend mode is allowed to bring up the virtual display.
  ASSERT_TRUE(surucu_kur(m.h, m.vdd));
  auto ortam = platform_ortami("", &m.h);
  std::ostringstream cikti;
  ortam->cikti = &cikti;
  EkranFabrikasi fabrika(ortam, std::nullopt, true);
  ekran::EkranAyari ayar;
  ayar.genislik = 1280;
  ayar.yukseklik = 800;
  ayar.hz = 60;
  ayar.kip = ekran::EkranKipi::Genislet;
  ekran::CihazAyari cihaz;
  cihaz.yerlesim = ekran::Yerlesim::Sag;
  auto c = fabrika.olustur(ayar, cihaz, 4000);
  ASSERT_TRUE(c) << c.error().mesaj;

  auto aygit = m.sanal_aygit();
  ASSERT_TRUE(aygit);
  EXPECT_FALSE(aygit->devre_disi);
  // The virtual output is captured at the requested 1280×800, so no scaling shows in the line.
  EXPECT_EQ(cikti.str(), fmt::format("yakalanan: {} 1280×800 → akış 1280×800 @60 | x264\n", aygit->cikis_adi));

  test::Cozucu cozucu(false);
  std::optional<ekran::KodluPaket> paket;
  // Polls up to 20 times because a frame need not be ready at the first call.
  for (int i = 0; i < 20 && !paket; ++i) {
    auto p = c->kaynak->sonraki_kare(20ms, false);
    ASSERT_TRUE(p) << p.error().mesaj;
    paket = *p;
  }
  ASSERT_TRUE(paket);
  // The first packet must be a key frame and decode to exactly one 1280-wide picture.
  EXPECT_TRUE(paket->anahtar);
  auto kareler = cozucu.coz(paket->veri);
  ASSERT_TRUE(kareler && kareler->size() == 1u);
  EXPECT_EQ((*kareler)[0].bgra.genislik, 1280u);

  // Dropping the source is what switches the virtual device off.
  c->kaynak.reset();
  aygit = m.sanal_aygit();
  ASSERT_TRUE(aygit);
  EXPECT_TRUE(aygit->devre_disi);
}

// With no driver installed, the first listed output is captured and no virtual device ever
// appears.
TEST(KaynakSanal, SurucuYoksaAnaEkranYakalanir) {
  unsetenv("DISPLAY");
  test::SanalMakine m;
  auto ortam = platform_ortami("", &m.h);
  std::ostringstream cikti;
  ortam->cikti = &cikti;
  ekran::EkranAyari ayar;
  ayar.genislik = 640;
  ayar.yukseklik = 400;
  ayar.hz = 30;
  auto c = kare_kaynagi_olustur(*ortam, std::nullopt, true, ayar, {}, 1000);
  ASSERT_TRUE(c) << c.error().mesaj;
  auto liste = ekranlari_listele(m.h.ekranlar);
  ASSERT_TRUE(liste && !liste->empty());
  EXPECT_EQ(cikti.str(), fmt::format("yakalanan: {} {}×{} → akış 640×400 @30 | x264\n", (*liste)[0].ad,
                                     (*liste)[0].genislik, (*liste)[0].yukseklik));
  EXPECT_FALSE(m.sanal_aygit());
}

// The input device of the simulated machine reads the desktop at every event: an output resized
// during a session maps the pointer and the pen onto its new size.
TEST(KaynakSanal, GirdiYenidenBoyutlananEkranaGoreEslenir) {
  unsetenv("DISPLAY");
  test::SanalMakine m;
  // Adds a second output to the right of the first, so the desktop is 3840 pixels wide.
  m.degistir([](sistem::MakineDurumu& d) { d.ekranlar.push_back({"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, 60}); });
  auto ortam = platform_ortami("", &m.h);
  auto liste = ekranlari_listele(m.h.ekranlar);
  ASSERT_TRUE(liste && liste->size() == 2u);
  const EkranBilgisi hedef = (*liste)[1];
  // The device is asked directly for the two-output list, then kept as a recorder to inspect what
  // the injector sends.
  auto a = ortam->girdi_aygiti(*liste);
  ASSERT_TRUE(a) << a.error().mesaj;
  auto* kayit = dynamic_cast<GirdiKaydi*>(a->get());
  ASSERT_TRUE(kayit);
  EkranGirdisi girdi(std::move(*a), hedef, true);

  struct Beklenen {
    std::int32_t nx;               // FareMutlak (0, 0): the output's left edge across the desktop
    std::int32_t kalem_x, kalem_y;  // Kalem (65535, 65535): the output's last pixel
  };
  auto olc = [&](Beklenen b) {
    kayit->fare.clear();
    kayit->kalem.ornekler.clear();
    girdi.uygula(ekran::girdi::FareMutlak{0, 0});
    girdi.uygula(ekran::girdi::Kalem{65535, 65535, 0, 0, 0, ekran::KalemEvresi::Havada});
    ASSERT_EQ(kayit->fare.size(), 1u);
    EXPECT_EQ(kayit->fare[0][0].dx, b.nx);
    ASSERT_EQ(kayit->kalem.ornekler.size(), 1u);
    EXPECT_EQ(kayit->kalem.ornekler[0].x, b.kalem_x);
    EXPECT_EQ(kayit->kalem.ornekler[0].y, b.kalem_y);
  };
  // On a 3840-wide desktop the output's left edge 1920 becomes 1920·65535/3839 on the absolute
  // scale, and the pen at full scale lands on pixel (3839, 1079).
  olc({yuvarla_doyur(1920.0 * 65535 / 3839), 3839, 1079});

  sistem::Kip kip{.alanlar = sistem::KIP_GENISLIK | sistem::KIP_YUKSEKLIK, .genislik = 1280, .yukseklik = 720};
  ASSERT_EQ(m.h.ekranlar.kip_degistir(u"\\\\.\\DISPLAY2", kip), sistem::KIP_BASARILI);
  // After the resize the desktop is 1920 + 1280 = 3200 wide, so the divisor becomes 3199 and the
  // pen's last pixel is (3199, 719).
  olc({yuvarla_doyur(1920.0 * 65535 / 3199), 1920 + 1279, 719});
}
