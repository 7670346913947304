/*
 * Tests the stop request: hooks run once, a dropped registration never runs, a late one runs at
 * once, dropping a registration waits for its running hook, and `uyu` returns true early on a
 * stop.
 */
#include "ortak/durdurma.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(Durdurma, KancalarBirKezKaydiBirakilaniCalismazSonrakiHemenCalisir) {
  auto d = ortak::Durdurma::yeni();
  int a = 0, b = 0, c = 0;
  auto ka = d->kaydet([&] { ++a; });
  { auto kb = d->kaydet([&] { ++b; }); }
  EXPECT_FALSE(d->durdu());
  d->durdur();
  d->durdur();
  EXPECT_TRUE(d->durdu());
  auto kc = d->kaydet([&] { ++c; });
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 1);
}

TEST(Durdurma, CalisanKancaninKaydiBitmesiniBekler) {
  auto d = ortak::Durdurma::yeni();
  std::atomic<bool> basladi{false}, bitti{false};
  auto k = std::make_unique<ortak::Durdurma::Kayit>(d->kaydet([&] {
    basladi = true;
    std::this_thread::sleep_for(50ms);
    bitti = true;
  }));
  std::thread t([&] { d->durdur(); });
  while (!basladi) std::this_thread::yield();
  // The hook is sleeping on the other thread now; the reset blocks until it returns, so `bitti` is
  // already true.
  k.reset();  // what the hook touches may be freed only after it has run
  EXPECT_TRUE(bitti);
  t.join();
}

TEST(Durdurma, UyuDurunceErkenDonerYoksaSureDolar) {
  asio::thread_pool havuz(1);
  auto d = ortak::Durdurma::yeni();
  auto uzun = asio::co_spawn(havuz, ortak::uyu(std::chrono::hours{1}, d), asio::use_future);
  std::this_thread::sleep_for(10ms);
  d->durdur();
  ASSERT_EQ(uzun.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(uzun.get());
  EXPECT_FALSE(asio::co_spawn(havuz, ortak::uyu(1ms, nullptr), asio::use_future).get());
  havuz.join();
}
