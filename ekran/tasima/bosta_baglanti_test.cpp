// The idle-connection figure of tasima_bench: it holds more connections from one peer than the
// host lets wait unaccepted, because each is accepted as the session accepts its peer.
#include <gtest/gtest.h>

#include "ekran/tasima/test/bosta_baglantilar.hpp"
#include "ekran/tasima/uc_nokta.hpp"

using namespace ekran::tasima;

TEST(TasimaBostaBaglanti, KabulsuzSinirindenFazlasiKurulurVeYiginiOlculur) {
  const int adet = static_cast<int>(KabulSinirlari{}.kabulsuz) + 6;
  auto bayt = test::bosta_baglanti_yigini(adet);
  ASSERT_TRUE(bayt) << bayt.error().mesaj;
  EXPECT_GT(*bayt, 0.0);
}
