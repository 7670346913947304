#include <gtest/gtest.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;

TEST(TasimaBaglanti, ElSikismaVeKanalBagi) {
  Calistirici c;
  auto sunucu = test_sunucusu(c.yurutucu());
  ASSERT_TRUE(sunucu) << sunucu.error().mesaj;
  auto esi = TestEsi::kur(c.yurutucu());
  ASSERT_TRUE(esi) << esi.error().mesaj;
  c.calistir([&]() -> awaitable<void> {
    auto adres = (*sunucu)->yerel_adres();
    auto b1 = co_await esi->baglan(adres);
    EXPECT_TRUE(b1) << b1.error().mesaj;
    if (!b1) co_return;
    auto k1 = co_await (*sunucu)->kabul();
    EXPECT_TRUE(k1);
    EXPECT_EQ((*b1)->kanal_bagi(), k1->kanal_bagi());
    auto akis = co_await (*b1)->cift_yonlu_ac();
    EXPECT_TRUE(akis);
    std::vector<std::uint8_t> merhaba{'m', 'e', 'r', 'h', 'a', 'b', 'a'};
    EXPECT_TRUE(co_await hepsini_yaz(*akis->gonder, merhaba));
    auto gelen = co_await k1->cift_yonlu_kabul();
    EXPECT_TRUE(gelen);
    auto okunan = co_await hepsini_oku(*gelen->al, 100);
    EXPECT_TRUE(okunan);
    EXPECT_EQ(*okunan, merhaba);
    (*sunucu)->kapat(0, "bitti");
    esi->uc_nokta->kapat(0, "bitti");
  }());
}
