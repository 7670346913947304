#pragma once
// A runtime for transport tests: a small thread pool, and a blocking wait for one coroutine with a
// time limit, so a hang fails the test instead of stalling the suite.
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

namespace ekran::tasima::test {

// Sleeps inside a coroutine.
asio::awaitable<void> uyu(std::chrono::milliseconds sure);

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
