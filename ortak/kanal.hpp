#pragma once
// A many-producer, one-consumer channel, bounded or unbounded, in the manner of an mpsc queue:
// the channel closes for the receiver once every sender is gone (after it has taken what is left),
// and for the senders once the receiver is gone. Senders may wait in a coroutine, block a plain
// thread, or just try; the receiver may wait in a coroutine, block a plain thread, or try.
// Thread-safe throughout.
//
// A receiver can share its wake-up signal with other sources (`isaret_paylas`), so that one task
// waits on several channels at once and then tries each of them.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "ortak/isaret.hpp"

namespace ortak {

enum class KanalHatasi { Bos, Dolu, Kapali, ZamanAsimi };

namespace detay {

template <class T>
struct KanalDurumu {
  explicit KanalDurumu(std::optional<std::size_t> k) : kapasite(k) {}

  std::mutex kilit;
  std::deque<T> kuyruk;
  std::optional<std::size_t> kapasite;
  std::size_t gonderici_sayisi = 1;
  bool alici_var = true;
  IsaretPtr alici_isareti = std::make_shared<Isaret>();
  std::condition_variable deger_geldi;            // a receiver blocking a thread
  std::condition_variable yer_acildi;             // senders blocking a thread
  std::vector<IsaretPtr> yer_bekleyenler;         // senders waiting in a coroutine

  bool yer_var() const { return !kapasite || kuyruk.size() < *kapasite; }

  // Queues the value and signals the receiver after the lock is released.
  void koy(T deger, std::unique_lock<std::mutex>& k) {
    kuyruk.push_back(std::move(deger));
    auto isaret = alici_isareti;
    k.unlock();
    deger_geldi.notify_one();
    isaret->bildir();
  }

  // Takes the oldest value (there is one) and wakes the senders after the lock is released.
  T ilkini_al(std::unique_lock<std::mutex>& k) {
    T deger = std::move(kuyruk.front());
    kuyruk.pop_front();
    gondericileri_uyandir(k);
    return deger;
  }

  IsaretPtr alici_isaretini_al() {
    std::lock_guard k(kilit);
    return alici_isareti;
  }

  // Wakes every waiting sender after the lock is released.
  void gondericileri_uyandir(std::unique_lock<std::mutex>& k) {
    auto bekleyenler = std::move(yer_bekleyenler);
    yer_bekleyenler.clear();
    k.unlock();
    yer_acildi.notify_all();
    for (auto& i : bekleyenler) i->bildir();
  }
};

}  // namespace detay

template <class T>
class Alici;

template <class T>
class Gonderici {
 public:
  Gonderici(const Gonderici& o) : d_(o.d_) {
    if (d_) {
      std::lock_guard k(d_->kilit);
      ++d_->gonderici_sayisi;
    }
  }
  Gonderici(Gonderici&& o) noexcept : d_(std::move(o.d_)) {}
  Gonderici& operator=(Gonderici o) noexcept {
    std::swap(d_, o.d_);
    return *this;
  }
  ~Gonderici() { birak(); }

  // Adds the value when there is room. Kapali: the receiver is gone.
  std::expected<void, KanalHatasi> gonder_dene(T deger) const {
    std::unique_lock k(d_->kilit);
    if (!d_->alici_var) return std::unexpected(KanalHatasi::Kapali);
    if (!d_->yer_var()) return std::unexpected(KanalHatasi::Dolu);
    d_->koy(std::move(deger), k);
    return {};
  }

  // Waits in the coroutine for room; false when the receiver is gone.
  asio::awaitable<bool> gonder(T deger) const {
    auto d = d_;
    for (;;) {
      auto bekle = std::make_shared<Isaret>();
      {
        std::unique_lock k(d->kilit);
        if (!d->alici_var) co_return false;
        if (d->yer_var()) {
          d->koy(std::move(deger), k);
          co_return true;
        }
        d->yer_bekleyenler.push_back(bekle);
      }
      co_await bekle->bekle();
    }
  }

  // Blocks the calling thread for room; false when the receiver is gone. Not for coroutines.
  bool gonder_bekle(T deger) const {
    std::unique_lock k(d_->kilit);
    d_->yer_acildi.wait(k, [&] { return !d_->alici_var || d_->yer_var(); });
    if (!d_->alici_var) return false;
    d_->koy(std::move(deger), k);
    return true;
  }

  bool kapali() const {
    std::lock_guard k(d_->kilit);
    return !d_->alici_var;
  }

  // Blocks the calling thread until the receiver has taken every queued value or is gone, for at
  // most `sure`; whether it did. Not for coroutines.
  bool alinana_kadar_bekle(std::chrono::milliseconds sure) const {
    std::unique_lock k(d_->kilit);
    return d_->yer_acildi.wait_for(k, sure, [&] { return !d_->alici_var || d_->kuyruk.empty(); });
  }

 private:
  template <class U>
  friend std::pair<Gonderici<U>, Alici<U>> kanal(std::optional<std::size_t>);
  explicit Gonderici(std::shared_ptr<detay::KanalDurumu<T>> d) : d_(std::move(d)) {}

  void birak() {
    if (!d_) return;
    std::unique_lock k(d_->kilit);
    bool son = --d_->gonderici_sayisi == 0;
    auto isaret = d_->alici_isareti;
    k.unlock();
    if (son) {
      d_->deger_geldi.notify_all();
      isaret->bildir();
    }
    d_.reset();
  }

  std::shared_ptr<detay::KanalDurumu<T>> d_;
};

template <class T>
class Alici {
 public:
  Alici(Alici&& o) noexcept : d_(std::move(o.d_)) {}
  Alici& operator=(Alici&& o) noexcept {
    if (this != &o) {
      birak();
      d_ = std::move(o.d_);
    }
    return *this;
  }
  ~Alici() { birak(); }

  // The oldest value; Bos while senders remain, Kapali once they are all gone and nothing is left.
  std::expected<T, KanalHatasi> al_dene() {
    std::unique_lock k(d_->kilit);
    if (!d_->kuyruk.empty()) return d_->ilkini_al(k);
    return std::unexpected(d_->gonderici_sayisi == 0 ? KanalHatasi::Kapali : KanalHatasi::Bos);
  }

  // Blocks the calling thread for the next value; none once the channel is closed and empty. Not
  // for coroutines.
  std::optional<T> al_bekle() {
    std::unique_lock k(d_->kilit);
    d_->deger_geldi.wait(k, [&] { return !d_->kuyruk.empty() || d_->gonderici_sayisi == 0; });
    if (d_->kuyruk.empty()) return std::nullopt;
    return d_->ilkini_al(k);
  }

  // Waits for the next value; none once the channel is closed and empty.
  asio::awaitable<std::optional<T>> al() {
    for (;;) {
      auto r = al_dene();
      if (r) co_return std::move(*r);
      if (r.error() == KanalHatasi::Kapali) co_return std::nullopt;
      auto isaret = d_->alici_isaretini_al();
      co_await isaret->bekle();
    }
  }

  // The same within `sure`: Kapali at the end, ZamanAsimi when the time ran out.
  asio::awaitable<std::expected<T, KanalHatasi>> al(std::chrono::nanoseconds sure) {
    auto son = std::chrono::steady_clock::now() + sure;
    for (;;) {
      auto r = al_dene();
      if (r || r.error() == KanalHatasi::Kapali) co_return r;
      auto kalan = son - std::chrono::steady_clock::now();
      if (kalan <= std::chrono::nanoseconds::zero()) co_return std::unexpected(KanalHatasi::ZamanAsimi);
      auto isaret = d_->alici_isaretini_al();
      co_await isaret->bekle(kalan);
    }
  }

  // From now on every new value, and the close, also signals `isaret`.
  void isaret_paylas(IsaretPtr isaret) {
    std::lock_guard k(d_->kilit);
    d_->alici_isareti = std::move(isaret);
  }

 private:
  template <class U>
  friend std::pair<Gonderici<U>, Alici<U>> kanal(std::optional<std::size_t>);
  explicit Alici(std::shared_ptr<detay::KanalDurumu<T>> d) : d_(std::move(d)) {}

  // Closes the channel for the senders and drops what is queued.
  void birak() {
    if (!d_) return;
    std::deque<T> kalan;
    std::unique_lock k(d_->kilit);
    d_->alici_var = false;
    kalan.swap(d_->kuyruk);
    d_->gondericileri_uyandir(k);
    d_.reset();
  }

  std::shared_ptr<detay::KanalDurumu<T>> d_;
};

// A channel holding at most `kapasite` values, or any number when none is given.
template <class T>
std::pair<Gonderici<T>, Alici<T>> kanal(std::optional<std::size_t> kapasite) {
  auto d = std::make_shared<detay::KanalDurumu<T>>(kapasite);
  return {Gonderici<T>(d), Alici<T>(d)};
}

}  // namespace ortak
