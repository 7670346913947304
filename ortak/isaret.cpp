/*
 * Implements the auto-reset signal over a state shared by the signal, the pending wait and its
 * timer: `bildir` resumes a stored waiter or leaves a mark, and `bekle` takes a mark or stores a
 * continuation bound to its executor, racing an optional timer. The waiter is moved out under the
 * lock before it is called, so it resumes once, by signal or by timer.
 */
#include "ortak/isaret.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include <asio/async_result.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "ortak/devam.hpp"

namespace ortak {

struct Isaret::Durum {
  std::mutex kilit;
  bool isaretli = false;
  std::uint64_t nesil = 0;  // tells a late timer of an earlier wait from the current one
  std::move_only_function<void(bool)> bekleyen;

  // Takes the waiter under the lock and resumes it outside.
  void uyandir(std::unique_lock<std::mutex>& k, bool sonuc) {
    auto f = std::move(bekleyen);
    bekleyen = nullptr;
    k.unlock();
    f(sonuc);
  }
};

Isaret::Isaret() : d_(std::make_shared<Durum>()) {}

void Isaret::bildir() {
  std::unique_lock k(d_->kilit);
  if (d_->bekleyen)
    d_->uyandir(k, true);
  else
    d_->isaretli = true;
}

asio::awaitable<bool> Isaret::bekle(std::optional<std::chrono::nanoseconds> sure) {
  // After this point the coroutine only uses this copy, so the shared state lives for the whole
  // wait.
  auto d = d_;
  {
    std::lock_guard k(d->kilit);
    if (d->isaretli) {
      d->isaretli = false;
      co_return true;
    }
  }
  auto ex = co_await asio::this_coro::executor;
  std::shared_ptr<asio::steady_timer> zamanlayici;
  if (sure) zamanlayici = std::make_shared<asio::steady_timer>(ex, *sure);

  // Named, not a temporary inside the co_await: g++ 12 destroys such lambda temporaries twice.
  auto baslat = [d, zamanlayici, ex](auto isleyici) {
    auto devam = detay::yurutucude_devam(std::move(isleyici), ex);
    std::unique_lock k(d->kilit);
    // Checked again under the lock: a signal given after the first check would otherwise be missed
    // and the wait would sleep.
    if (d->isaretli) {
      d->isaretli = false;
      k.unlock();
      devam(true);
      return;
    }
    d->bekleyen = std::move(devam);
    auto nesil = ++d->nesil;
    if (zamanlayici) {
      zamanlayici->async_wait([d, nesil](std::error_code ec) {
        if (ec) return;
        std::unique_lock k(d->kilit);
        if (d->nesil != nesil || !d->bekleyen) return;
        d->uyandir(k, false);
      });
    }
  };
  bool sonuc = co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(std::move(baslat),
                                                                                         asio::use_awaitable);
  // After a signal the timer may still be pending; cancelling gives its handler an error code, so
  // it returns at once.
  if (zamanlayici) zamanlayici->cancel();
  co_return sonuc;
}

}  // namespace ortak
