#pragma once
// A runtime for transport tests: a small thread pool, and a blocking wait for one coroutine with a
// time limit, so a hang fails the test instead of stalling the suite.
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

namespace ekran::tasima::test {

// Sleeps inside a coroutine.
asio::awaitable<void> uyu(std::chrono::milliseconds sure);

// A coroutine started at once (co_spawn with use_awaitable would wait until awaited), whose result
// is awaited later.
template <class T>
class Arkaplan {
 public:
  Arkaplan(asio::any_io_executor yurutucu, asio::awaitable<T> is) : d_(std::make_shared<Durum>(yurutucu)) {
    asio::co_spawn(yurutucu, std::move(is), [d = d_](std::exception_ptr e, T v) {
      d->deger = std::move(v);
      d->istisna = e;
      d->bitti.try_send(std::error_code{}, 0);
    });
  }
  asio::awaitable<T> sonuc() {
    std::error_code ec;
    co_await d_->bitti.async_receive(asio::redirect_error(asio::use_awaitable, ec));
    if (d_->istisna) std::rethrow_exception(d_->istisna);
    co_return std::move(d_->deger);
  }

 private:
  struct Durum {
    explicit Durum(asio::any_io_executor y) : bitti(y, 1) {}
    T deger{};
    std::exception_ptr istisna;
    asio::experimental::concurrent_channel<void(std::error_code, int)> bitti;
  };
  std::shared_ptr<Durum> d_;
};

class Calistirici {
 public:
  explicit Calistirici(std::size_t is_parcacigi = 4) : havuz_(is_parcacigi) {}
  // Waits until every endpoint has closed and no work is left; fails the test when that takes
  // longer than a few seconds (something was left running).
  ~Calistirici();

  asio::any_io_executor yurutucu() { return havuz_.get_executor(); }

  template <class T>
  T calistir(asio::awaitable<T> is, std::chrono::milliseconds sinir = std::chrono::seconds(60)) {
    auto gelecek = asio::co_spawn(havuz_, std::move(is), asio::use_future);
    if (gelecek.wait_for(sinir) != std::future_status::ready) {
      havuz_.stop();
      throw std::runtime_error("test işi zamanında bitmedi");
    }
    return gelecek.get();
  }

 private:
  asio::thread_pool havuz_;
};

}  // namespace ekran::tasima::test
