#pragma once
// An auto-reset signal that a coroutine can wait on: the base of the channels in this folder.
// `bildir` may be called from any thread; a signal given while nobody waits is kept for the next
// wait. A waiter resumes on its own executor.
#include <chrono>
#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

namespace ortak {

class Isaret {
 public:
  Isaret();

  void bildir();

  // true when signalled, false when `sure` ran out first. One waiter at a time.
  asio::awaitable<bool> bekle(std::optional<std::chrono::nanoseconds> sure = std::nullopt);

 private:
  struct Durum;
  std::shared_ptr<Durum> d_;
};

using IsaretPtr = std::shared_ptr<Isaret>;

}  // namespace ortak
