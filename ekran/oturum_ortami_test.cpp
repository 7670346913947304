/*
 * Checks that OturumOrtami::yeni builds its own shared parts: a tablet limit read as at least 1,
 * an empty session list, and a broadcast that refuses messages until someone subscribes.
 */
#include <gtest/gtest.h>

#include "ekran/oturum_ortami.hpp"

using namespace ekran;

TEST(OturumOrtami, YapiciKendiParcalariniKurar) {
  auto [onay_g, onay_a] = ortak::kanal<OnayIstegi>(ONAY_KANALI_KAPASITESI);
  auto [olay_g, olay_a] = ortak::kanal<OturumOlayi>(std::nullopt);
  auto ortam = OturumOrtami::yeni("Ofis PC", nullptr, nullptr, onay_g, olay_g, 60000, 600000000, 1,
                                  std::make_shared<std::atomic<bool>>(false));
  EXPECT_EQ(ortam.tablet_siniri(), 1u);
  // A stored 0 still reads as 1; other values, like 3 below, pass through unchanged.
  ortam.en_cok_tablet->store(0);
  EXPECT_EQ(ortam.tablet_siniri(), 1u);
  ortam.en_cok_tablet->store(3);
  EXPECT_EQ(ortam.tablet_siniri(), 3u);
  EXPECT_TRUE(ortam.baglantilar->ile([](auto& v) { return v.empty(); }));

  // Nobody listens to the broadcast until a session subscribes.
  EXPECT_FALSE(ortam.yayin.gonder(host_mesaji::Pano{pano::Metin{"a"}}));
  // Subscribing after "a" was refused, the first message this receiver gets is "b".
  auto abone = ortam.yayin.abone_ol();
  EXPECT_TRUE(ortam.yayin.gonder(host_mesaji::Pano{pano::Metin{"b"}}));
  EXPECT_EQ(*abone.al_dene(), HostMesaji(host_mesaji::Pano{pano::Metin{"b"}}));
}
