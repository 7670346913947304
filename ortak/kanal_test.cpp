/*
 * Tests for the shared concurrency helpers. It covers the bounded and unbounded session channel
 * through its try, blocking-thread and coroutine paths, the lagging broadcast, one-shot replies
 * with drop and timeout, time-limited work, offloading blocking calls, and a value behind a mutex.
 * `calistir` runs one coroutine on a local four-thread pool and hands back its result. `uyu` is a
 * coroutine sleep on a steady timer. Several tests order threads with short real sleeps, so they
 * check behaviour after a delay rather than a strict interleaving.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>

#include "ortak/engelleyen.hpp"
#include "ortak/kanal.hpp"
#include "ortak/kilitli.hpp"
#include "ortak/tek_seferlik.hpp"
#include "ortak/yayin.hpp"
#include "ortak/zaman_siniri.hpp"

using namespace ortak;
using namespace std::chrono_literals;

namespace {

// Runs one coroutine to its end on a pool of four threads.
template <class F>
auto calistir(F f) {
  asio::thread_pool havuz(4);
  auto gelecek = asio::co_spawn(havuz, f(), asio::use_future);
  // get() blocks until the coroutine ends and rethrows anything it threw.
  auto r = gelecek.get();
  // join also waits for detached coroutines spawned on the pool, so work that outlives the awaited
  // coroutine still finishes before the test checks its effects.
  havuz.join();
  return r;
}

asio::awaitable<void> uyu(std::chrono::milliseconds sure) {
  // The timer is bound to the current executor, so the wait suspends the coroutine instead of
  // holding a pool thread.
  asio::steady_timer t(co_await asio::this_coro::executor, sure);
  co_await t.async_wait(asio::use_awaitable);
}

}  // namespace

TEST(OturumKanali, SiniriDoluykenGondericiBekler) {
  // With a bound of 2, two try-sends fit and the third reports Dolu without blocking.
  auto [g, a] = kanal<int>(2);
  EXPECT_TRUE(g.gonder_dene(1));
  EXPECT_TRUE(g.gonder_dene(2));
  EXPECT_EQ(g.gonder_dene(3).error(), KanalHatasi::Dolu);

  // A blocked thread gets through once the receiver takes one.
  std::atomic<bool> gecti = false;
  // g2 is a copy of the sender, so the thread blocks in gonder_bekle while the queue still holds 1
  // and 2.
  std::thread t([&, g2 = g] () mutable { gecti = g2.gonder_bekle(3); });
  // The 20ms pause lets the thread reach its blocking wait before the check.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(gecti);
  // Taking 1 frees one slot, so 3 goes in behind 2, and the reads below see FIFO order 2, 3, then
  // Bos.
  EXPECT_EQ(*a.al_dene(), 1);
  t.join();
  EXPECT_TRUE(gecti);
  EXPECT_EQ(*a.al_dene(), 2);
  EXPECT_EQ(*a.al_dene(), 3);
  EXPECT_EQ(a.al_dene().error(), KanalHatasi::Bos);
}

TEST(OturumKanali, AliciGidinceBekleyenGondericilerUyanir) {
  auto [g, a] = kanal<std::string>(1);
  ASSERT_TRUE(g.gonder_dene("dolu"));
  std::promise<bool> sonuc;
  std::thread t([&, g2 = g]() mutable { sonuc.set_value(g2.gonder_bekle("bekleyen")); });
  // The pause lets the thread block on the full queue before the receiver goes.
  std::this_thread::sleep_for(20ms);
  { auto giden = std::move(a); }
  // The blocked send returns false once the receiver is destroyed, not true.
  EXPECT_FALSE(sonuc.get_future().get());
  t.join();
  // The channel counts as closed as soon as the receiver is gone, even though senders g and g2
  // still exist.
  EXPECT_TRUE(g.kapali());
  EXPECT_EQ(g.gonder_dene("sonra").error(), KanalHatasi::Kapali);

  // The same for a coroutine waiting for room.
  auto [g3, a3] = kanal<int>(1);
  ASSERT_TRUE(g3.gonder_dene(1));
  // A detached coroutine drops a3 after 10ms while the main coroutine awaits gonder(2) on a full
  // queue, so the awaited send yields false.
  bool r = calistir([&]() -> asio::awaitable<bool> {
    auto ex = co_await asio::this_coro::executor;
    asio::co_spawn(ex, [&]() -> asio::awaitable<void> {
      co_await uyu(10ms);
      auto giden = std::move(a3);
    }, asio::detached);
    co_return co_await g3.gonder(2);
  });
  EXPECT_FALSE(r);
}

TEST(OturumKanali, SonGondericiGidinceKalanlarAlinirSonraKapanir) {
  auto sonuc = calistir([]() -> asio::awaitable<std::vector<int>> {
    // nullopt gives an unbounded channel, so no sender ever waits for room.
    auto [g, a] = kanal<int>(std::nullopt);
    auto ex = co_await asio::this_coro::executor;
    for (int i = 0; i < 3; ++i) {
      // Coroutine parameters are copied into the frame, so each of the three coroutines owns its
      // own sender copy.
      asio::co_spawn(ex, [](Gonderici<int> g, int taban) -> asio::awaitable<void> {
        for (int j = 0; j < 100; ++j) co_await g.gonder(taban + j);
      }(g, i * 1000), asio::detached);
    }
    { auto biten = std::move(g); }
    std::vector<int> alinan;
    for (;;) {
      auto d = co_await a.al();
      if (!d) break;
      alinan.push_back(*d);
    }
    co_return alinan;
  });
  // 3 senders × 100 values = 300.
  ASSERT_EQ(sonuc.size(), 300u);
  // Each sender's values keep their order.
  for (int i = 0; i < 3; ++i) {
    // -1 lies below every first value, which is at least 0.
    int onceki = -1;
    for (int d : sonuc)
      if (d / 1000 == i) {
        EXPECT_GT(d, onceki);
        onceki = d;
      }
  }
}

TEST(OturumKanali, BekleyenIplikDegeriSonraKapanisiAlir) {
  auto [g, a] = kanal<int>(2);
  std::promise<std::vector<int>> sonuc;
  // The receiver moves into the thread, and al_bekle returns empty once the last sender is gone
  // and the queue is drained.
  std::thread t([&, a = std::move(a)]() mutable {
    std::vector<int> alinan;
    while (auto d = a.al_bekle()) alinan.push_back(*d);
    sonuc.set_value(std::move(alinan));
  });
  // Blocking senders and the blocking receiver pass each other through the bound.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(g.gonder_bekle(i));
  { auto biten = std::move(g); }
  auto alinan = sonuc.get_future().get();
  t.join();
  ASSERT_EQ(alinan.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(alinan[static_cast<std::size_t>(i)], i);
}

// A sender thread can wait until what it queued is taken: done when the receiver takes the last
// value or goes, not before, and bounded when nobody takes.
TEST(OturumKanali, GondericiDegerlerinAlinmasiniBekler) {
  {
    auto [g, a] = kanal<int>(4);
    ASSERT_TRUE(g.gonder_bekle(1));
    ASSERT_TRUE(g.gonder_bekle(2));
    // Nothing has been taken yet, so a bounded wait returns false after 20ms.
    EXPECT_FALSE(g.alinana_kadar_bekle(20ms));
    // The thread takes the two values 20ms apart, and the wait below returns true only after the
    // second is taken.
    std::thread t([&] {
      std::this_thread::sleep_for(20ms);
      (void)a.al_dene();
      std::this_thread::sleep_for(20ms);
      (void)a.al_dene();
    });
    EXPECT_TRUE(g.alinana_kadar_bekle(60s));
    // The queue is empty once the wait returns.
    EXPECT_FALSE(a.al_dene());
    t.join();
  }
  {
    auto [g, a] = kanal<int>(4);
    ASSERT_TRUE(g.gonder_bekle(1));
    // Second case: the receiver is dropped while a value is still queued, which also ends the wait
    // with true.
    std::thread t([a = std::move(a)]() mutable {
      std::this_thread::sleep_for(20ms);
      auto biten = std::move(a);
    });
    EXPECT_TRUE(g.alinana_kadar_bekle(60s));
    t.join();
  }
}

TEST(OturumKanali, PaylasilanIsaretIleIkiKanalBeklenir) {
  auto sonuc = calistir([]() -> asio::awaitable<std::string> {
    auto [g1, a1] = kanal<std::string>(4);
    auto [g2, a2] = kanal<std::string>(4);
    // Both receivers share one Isaret, so a single wait covers either channel.
    auto isaret = std::make_shared<Isaret>();
    a1.isaret_paylas(isaret);
    a2.isaret_paylas(isaret);
    // The value arrives from a plain thread after 10ms, on the second channel only.
    std::thread t([g = g2]() mutable {
      std::this_thread::sleep_for(10ms);
      g.gonder_bekle("ikinci");
    });
    std::string alinan;
    // Both channels are tried without blocking before each wait, so a value already queued is
    // taken without waiting.
    while (alinan.empty()) {
      if (auto r = a1.al_dene()) alinan = *r;
      else if (auto r2 = a2.al_dene()) alinan = *r2;
      else co_await isaret->bekle();
    }
    t.join();
    co_return alinan;
  });
  EXPECT_EQ(sonuc, "ikinci");
}

TEST(OturumYayini, AliciYoksaGonderimBasarisiz) {
  // The argument 16 is the buffer size; gonder reports the number of receivers it reached and
  // fails when there are none.
  Yayin<int> y(16);
  EXPECT_FALSE(y.gonder(1));
  {
    auto a = y.abone_ol();
    EXPECT_EQ(y.gonder(2).value(), 1u);
    EXPECT_EQ(*a.al_dene(), 2);
  }
  // The subscriber left at the closing brace, so the count is back to 0 and sends fail again.
  EXPECT_EQ(y.alici_sayisi(), 0u);
  EXPECT_FALSE(y.gonder(3));
}

TEST(OturumYayini, GeridekiAliciEnEskileriKaybeder) {
  // Four slots and six sends: hizli reads each value at once, while yavas reads nothing and falls
  // behind.
  Yayin<int> y(4);
  auto yavas = y.abone_ol();
  auto hizli = y.abone_ol();
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(y.gonder(i));
    EXPECT_EQ(*hizli.al_dene(), i);
  }
  // The first read on yavas reports Geride with 2 lost, because values 1 and 2 were overwritten.
  // Reads then resume at 3.
  EXPECT_EQ(yavas.al_dene().error(), (YayinHatasi{YayinHatasi::Geride, 2}));
  for (int i = 3; i <= 6; ++i) EXPECT_EQ(*yavas.al_dene(), i);
  EXPECT_EQ(yavas.al_dene().error().tur, YayinHatasi::Bos);

  // A late subscriber sees only what comes after it.
  auto gec = y.abone_ol();
  ASSERT_TRUE(y.gonder(7));
  EXPECT_EQ(*gec.al_dene(), 7);
}

TEST(OturumYayini, GondericilerGidinceKapanir) {
  auto sonuc = calistir([]() -> asio::awaitable<std::vector<int>> {
    std::optional<Yayin<int>> y(std::in_place, 16);
    auto a = y->abone_ol();
    auto ex = co_await asio::this_coro::executor;
    // The coroutine receives its own Yayin copy, and after reset() that copy is the only sender
    // left.
    asio::co_spawn(ex, [](Yayin<int> y) -> asio::awaitable<void> {
      for (int i = 0; i < 5; ++i) {
        y.gonder(i);
        co_await uyu(1ms);
      }
    }(*y), asio::detached);
    y.reset();
    std::vector<int> alinan;
    for (;;) {
      auto r = co_await a.al();
      // Every value from 0 to 4 is delivered before al reports Kapali.
      if (!r) {
        EXPECT_EQ(r.error().tur, YayinHatasi::Kapali);
        break;
      }
      alinan.push_back(*r);
    }
    co_return alinan;
  });
  EXPECT_EQ(sonuc, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(OturumYayini, AyrilanAliciDegerleriTutmaz) {
  // A value is released once every receiver took it or left.
  Yayin<std::shared_ptr<int>> y(4);
  auto a = y.abone_ol();
  auto b = y.abone_ol();
  auto deger = std::make_shared<int>(5);
  std::weak_ptr<int> izle = deger;
  // After the move, the broadcast buffer holds the only owner of the int.
  ASSERT_TRUE(y.gonder(std::move(deger)));
  // a's copy is a temporary destroyed at once, so only b's pending slot keeps the value alive.
  ASSERT_TRUE(a.al_dene());
  EXPECT_FALSE(izle.expired());
  { auto giden = std::move(b); }
  EXPECT_TRUE(izle.expired());
}

TEST(OturumTekSeferlik, CevapDusurmeVeZamanAsimi) {
  auto sonuc = calistir([]() -> asio::awaitable<std::vector<std::string>> {
    std::vector<std::string> r;
    auto ex = co_await asio::this_coro::executor;
    {
      // The first case is answered within the 10s limit, so c holds true and records "evet".
      auto [g, a] = tek_seferlik<bool>();
      asio::co_spawn(ex, [](TekSeferlikGonderici<bool> g) -> asio::awaitable<void> {
        co_await uyu(5ms);
        g.gonder(true);
      }(std::move(g)), asio::detached);
      auto c = co_await a.al(10s);
      r.push_back(c ? (*c ? "evet" : "hayır") : "yok");
    }
    {
      auto [g, a] = tek_seferlik<bool>();
      // The thread owns the sender and only sleeps; its end destroys the sender, so the receiver
      // gets Dusuruldu rather than waiting 10s.
      std::thread([g = std::move(g)]() mutable { std::this_thread::sleep_for(5ms); }).detach();
      auto c = co_await a.al(10s);
      r.push_back(!c && c.error() == TekSeferlikHatasi::Dusuruldu ? "düştü" : "?");
    }
    {
      auto [g, a] = tek_seferlik<bool>();
      // With no send, the 20ms limit expires with ZamanAsimi; the sender stays usable until the
      // receiver itself is dropped.
      auto c = co_await a.al(20ms);
      r.push_back(!c && c.error() == TekSeferlikHatasi::ZamanAsimi ? "süre" : "?");
      EXPECT_FALSE(g.kapali());
      { auto giden = std::move(a); }
      EXPECT_TRUE(g.kapali());
      EXPECT_FALSE(g.gonder(true));
    }
    co_return r;
  });
  EXPECT_EQ(sonuc, (std::vector<std::string>{"evet", "düştü", "süre"}));
}

TEST(OturumTekSeferlik, SureSinirliIsKendiBasinaDevamEder) {
  auto bitti = std::make_shared<std::atomic<bool>>(false);
  auto devam = std::make_shared<Isaret>();
  // bitti and devam are shared so that the slow work can keep using them after its time limit
  // passes.
  auto sonuc = calistir([bitti, devam]() -> asio::awaitable<std::pair<std::optional<int>, std::optional<int>>> {
    // Work finishing inside its limit yields its value, here 7.
    auto hizli = co_await sure_sinirli([]() -> asio::awaitable<int> { co_return 7; }, 1s);
    auto yavas_is = [bitti, devam]() -> asio::awaitable<int> {
      co_await devam->bekle();
      *bitti = true;
      co_return 8;
    };
    // The work waits on devam, so the 5ms limit passes first and the result is nullopt.
    auto yavas = co_await sure_sinirli(std::move(yavas_is), 5ms);
    EXPECT_FALSE(*bitti);
    devam->bildir();  // the timed-out work goes on by itself
    co_return std::pair{hizli, yavas};
  });
  EXPECT_EQ(sonuc.first, 7);
  EXPECT_EQ(sonuc.second, std::nullopt);
  // The flag is set only because calistir joins the pool after the coroutine returns, which lets
  // the released slow work finish.
  EXPECT_TRUE(*bitti);  // the pool joined after the slow one finished
}

TEST(OturumEngelleyen, SonucVeIstisnaCagiraniKendiYurutucusundeBulur) {
  // One io_context run on this thread, plus a strand, pins the coroutine to this thread.
  asio::io_context io;
  auto strand = asio::make_strand(io);
  auto gelecek = asio::co_spawn(strand, [&]() -> asio::awaitable<std::pair<int, std::string>> {
    // kimlik is the io.run thread; the callable passed to engelleyende must run elsewhere, and the
    // coroutine must resume back here.
    auto kimlik = std::this_thread::get_id();
    int r = co_await engelleyende([&] {
      EXPECT_NE(std::this_thread::get_id(), kimlik);
      return 41 + 1;
    });
    EXPECT_EQ(std::this_thread::get_id(), kimlik);
    std::string hata;
    try {
      // An exception thrown in the offloaded callable reappears at the co_await in the caller.
      co_await engelleyende([]() -> void { throw std::runtime_error("disk dolu"); });
    } catch (const std::exception& e) {
      hata = e.what();
    }
    co_return std::pair{r, hata};
  }, asio::use_future);
  // run() returns once the coroutine, its only work, has ended.
  io.run();
  auto [r, hata] = gelecek.get();
  EXPECT_EQ(r, 42);
  EXPECT_EQ(hata, "disk dolu");
}

TEST(OturumEngelleyen, HavuzBosIsParcaciklariniBitirir) {
  std::atomic<int> sayac = 0;
  {
    // Leaving the scope destroys the pool, and the count afterward shows that none of the 20
    // queued jobs was dropped.
    EngelleyenHavuz havuz(2, 10ms);
    for (int i = 0; i < 20; ++i) havuz.calistir([&] { ++sayac; });
  }
  EXPECT_EQ(sayac, 20);
}

TEST(OturumKilitli, CagriBoyuncaKilitli) {
  // Four threads push 1000 items each through ile. A total of 4000 shows that no update was lost
  // between threads.
  Kilitli<std::vector<int>> v;
  std::vector<std::thread> t;
  for (int i = 0; i < 4; ++i)
    t.emplace_back([&] {
      for (int j = 0; j < 1000; ++j) v.ile([](auto& x) { x.push_back(1); });
    });
  for (auto& x : t) x.join();
  EXPECT_EQ(v.ile([](auto& x) { return x.size(); }), 4000u);
}
