/*
 * Sleeps inside coroutines and shuts the pool down: bitir joins the pool while a watchdog thread
 * fails the test and stops the pool if the join takes too long.
 */
#include "ekran/tasima/test/calistirici.hpp"

#include <atomic>
#include <thread>

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <gtest/gtest.h>

namespace ekran::tasima::test {

asio::awaitable<void> uyu(std::chrono::milliseconds sure) {
  asio::steady_timer t(co_await asio::this_coro::executor, sure);
  std::error_code ec;
  // Cancellation or any other wait error goes into ec and is ignored, so a cut-short sleep ends
  // quietly instead of throwing.
  co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

void Calistirici::bitir() {
  std::atomic<bool> bitti{false};
  std::thread bekci([&] {
    // Checks every 50 ms, up to 100 times, so the pool has about five seconds to drain before the
    // test is failed.
    for (int i = 0; i < 100 && !bitti; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!bitti) {
      ADD_FAILURE() << "çalışma ortamı boşalmadı: kapanmayan bir uç nokta ya da bekleyen bir iş var";
      havuz_.stop();
    }
  });
  havuz_.join();
  bitti = true;
  bekci.join();
}

}  // namespace ekran::tasima::test
