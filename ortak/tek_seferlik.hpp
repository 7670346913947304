#pragma once
// A one-shot channel: one value, at most once, from one sender to one receiver. Dropping the
// sender without sending is seen by the receiver (Dusuruldu); dropping the receiver makes the send
// fail. Thread-safe. Like a channel's receiver, it can share its wake-up signal with other sources
// (`isaret_paylas`), so that one task waits on the answer and on something else at once.
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <asio/awaitable.hpp>

#include "ortak/isaret.hpp"

namespace ortak {

enum class TekSeferlikHatasi { Dusuruldu, ZamanAsimi };

namespace detay {
template <class T>
struct TekSeferlikDurumu {
  std::mutex kilit;
  std::optional<T> deger;
  bool gonderici_var = true;
  bool alici_var = true;
  IsaretPtr isaret = std::make_shared<Isaret>();
};
}  // namespace detay

template <class T>
class TekSeferlikAlici;

template <class T>
class TekSeferlikGonderici {
 public:
  TekSeferlikGonderici(TekSeferlikGonderici&&) noexcept = default;
  TekSeferlikGonderici& operator=(TekSeferlikGonderici&& o) noexcept {
    if (this != &o) {
      birak();
      d_ = std::move(o.d_);
    }
    return *this;
  }
  ~TekSeferlikGonderici() { birak(); }

  // Hands the value over; false when the receiver is gone or a value was already sent.
  bool gonder(T deger) {
    if (!d_) return false;
    auto d = std::move(d_);
    std::unique_lock k(d->kilit);
    d->gonderici_var = false;
    if (!d->alici_var) return false;
    d->deger = std::move(deger);
    auto isaret = d->isaret;
    k.unlock();
    isaret->bildir();
    return true;
  }

  // True once the receiver is gone (it stopped waiting).
  bool kapali() const {
    if (!d_) return true;
    std::lock_guard k(d_->kilit);
    return !d_->alici_var;
  }

 private:
  template <class U>
  friend std::pair<TekSeferlikGonderici<U>, TekSeferlikAlici<U>> tek_seferlik();
  explicit TekSeferlikGonderici(std::shared_ptr<detay::TekSeferlikDurumu<T>> d) : d_(std::move(d)) {}

  void birak() {
    if (!d_) return;
    auto d = std::move(d_);
    IsaretPtr isaret;
    {
      std::lock_guard k(d->kilit);
      d->gonderici_var = false;
      isaret = d->isaret;
    }
    isaret->bildir();
  }

  std::shared_ptr<detay::TekSeferlikDurumu<T>> d_;
};

template <class T>
class TekSeferlikAlici {
 public:
  TekSeferlikAlici(TekSeferlikAlici&&) noexcept = default;
  TekSeferlikAlici& operator=(TekSeferlikAlici&& o) noexcept {
    if (this != &o) {
      birak();
      d_ = std::move(o.d_);
    }
    return *this;
  }
  ~TekSeferlikAlici() { birak(); }

  // The value, or why there is none. Waits at most `sure` when given. One waiter at a time.
  asio::awaitable<std::expected<T, TekSeferlikHatasi>> al(
      std::optional<std::chrono::nanoseconds> sure = std::nullopt) {
    auto son = sure ? std::optional(std::chrono::steady_clock::now() + *sure) : std::nullopt;
    for (;;) {
      IsaretPtr isaret;
      {
        std::lock_guard k(d_->kilit);
        isaret = d_->isaret;
        if (d_->deger) {
          T deger = std::move(*d_->deger);
          d_->deger.reset();
          co_return deger;
        }
        if (!d_->gonderici_var) co_return std::unexpected(TekSeferlikHatasi::Dusuruldu);
      }
      std::optional<std::chrono::nanoseconds> kalan;
      if (son) {
        kalan = *son - std::chrono::steady_clock::now();
        if (*kalan <= std::chrono::nanoseconds::zero()) co_return std::unexpected(TekSeferlikHatasi::ZamanAsimi);
      }
      bool isaretlendi = co_await isaret->bekle(kalan);
      if (!isaretlendi) co_return std::unexpected(TekSeferlikHatasi::ZamanAsimi);
    }
  }

  // From now on the value, and the sender's going away, also signal `isaret`.
  void isaret_paylas(IsaretPtr isaret) {
    std::lock_guard k(d_->kilit);
    d_->isaret = std::move(isaret);
  }

 private:
  template <class U>
  friend std::pair<TekSeferlikGonderici<U>, TekSeferlikAlici<U>> tek_seferlik();
  explicit TekSeferlikAlici(std::shared_ptr<detay::TekSeferlikDurumu<T>> d) : d_(std::move(d)) {}

  void birak() {
    if (!d_) return;
    std::lock_guard k(d_->kilit);
    d_->alici_var = false;
    d_->deger.reset();
  }

  std::shared_ptr<detay::TekSeferlikDurumu<T>> d_;
};

template <class T>
std::pair<TekSeferlikGonderici<T>, TekSeferlikAlici<T>> tek_seferlik() {
  auto d = std::make_shared<detay::TekSeferlikDurumu<T>>();
  return {TekSeferlikGonderici<T>(d), TekSeferlikAlici<T>(d)};
}

}  // namespace ortak
