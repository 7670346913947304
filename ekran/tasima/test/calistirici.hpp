#pragma once
// A runtime for transport tests: a small thread pool, and a blocking wait for one coroutine with a
// time limit, so a hang fails the test instead of stalling the suite.
#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <stdexcept>
#include <variant>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include "ortak/tek_seferlik.hpp"

namespace ekran::tasima::test {

// Sleeps inside a coroutine.
asio::awaitable<void> uyu(std::chrono::milliseconds sure);

// A coroutine started at once (co_spawn with use_awaitable would wait until awaited), whose result
// is awaited later.
template <class T>
class Arkaplan {
 public:
  Arkaplan(asio::any_io_executor yurutucu, asio::awaitable<T> is) {
    auto [gonderici, alici] = ortak::tek_seferlik<Sonu>();
    alici_.emplace(std::move(alici));
    asio::co_spawn(yurutucu, std::move(is), [g = std::move(gonderici)](std::exception_ptr e, T v) mutable {
      g.gonder(e ? Sonu(std::in_place_index<1>, e) : Sonu(std::in_place_index<0>, std::move(v)));
    });
  }
  asio::awaitable<T> sonuc() {
    auto s = co_await alici_->al();
    if (!s) throw std::runtime_error("arka plandaki iş sonuç vermeden bitti");
    if (s->index() == 1) std::rethrow_exception(std::get<1>(*s));
    co_return std::move(std::get<0>(*s));
  }

 private:
  using Sonu = std::variant<T, std::exception_ptr>;
  std::optional<ortak::TekSeferlikAlici<Sonu>> alici_;
};

class Calistirici {
 public:
  explicit Calistirici(std::size_t is_parcacigi = 4) : havuz_(is_parcacigi) {}
  ~Calistirici() { bitir(); }

  // Waits until every endpoint has closed and no work is left; fails the test when that takes
  // longer than a few seconds (something was left running). The pool itself lives on until the
  // destructor, so executors and strands held elsewhere may still be destroyed after this.
  void bitir();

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
