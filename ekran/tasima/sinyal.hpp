#pragma once
// A wake-up for coroutines that wait on one strand; used inside the transport only.
#include <chrono>
#include <cstddef>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>

namespace ekran::tasima {

// Waiters re-check their own condition after every wake-up. All calls on the owner's strand.
class Sinyal {
 public:
  explicit Sinyal(const asio::any_io_executor& serit) : t_(serit) {}
  // Waits for the next uyandir(). False when the waiting operation was cancelled by its caller.
  asio::awaitable<bool> bekle();
  // Wakes every current waiter.
  void uyandir() {
    if (bekleyen_ > 0) t_.cancel();
  }

 private:
  asio::steady_timer t_;
  std::size_t bekleyen_ = 0;
};

}  // namespace ekran::tasima
