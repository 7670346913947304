#pragma once
// A broadcast channel of fixed capacity: every receiver sees every value sent after it subscribed,
// unless it falls more than `kapasite` values behind; then it loses the oldest and is told how many
// (Geride). Sending fails while nobody is subscribed. Receivers see Kapali once every sender is gone
// and they have taken what is left. Thread-safe throughout.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "ortak/isaret.hpp"

namespace ortak {

struct YayinHatasi {
  enum Tur { Bos, Geride, Kapali } tur = Bos;
  std::uint64_t kacirilan = 0;  // for Geride: how many values were lost
  bool operator==(const YayinHatasi&) const = default;
};

namespace detay {

template <class T>
struct YayinDurumu {
  struct Yuva {
    std::uint64_t sira = 0;
    std::size_t kalan = 0;  // receivers that still have to take it
    std::optional<T> deger;
  };

  explicit YayinDurumu(std::size_t k) : yuvalar(k == 0 ? 1 : k) {}

  std::mutex kilit;
  std::vector<Yuva> yuvalar;
  std::uint64_t sonraki = 0;  // number of the next value sent
  std::size_t gonderici_sayisi = 1;
  std::uint64_t sonraki_alici = 0;
  std::map<std::uint64_t, IsaretPtr> alicilar;  // by receiver number

  std::uint64_t en_eski() const { return sonraki > yuvalar.size() ? sonraki - yuvalar.size() : 0; }

  // One receiver is done with value `s` (taken, or given up when it leaves).
  void birakildi(std::uint64_t s) {
    auto& y = yuvalar[s % yuvalar.size()];
    if (y.sira == s && y.deger && --y.kalan == 0) y.deger.reset();
  }

  void hepsine_bildir(std::unique_lock<std::mutex>& k) {
    std::vector<IsaretPtr> isaretler;
    for (auto& [_, i] : alicilar) isaretler.push_back(i);
    k.unlock();
    for (auto& i : isaretler) i->bildir();
  }
};

}  // namespace detay

template <class T>
class YayinAlici;

template <class T>
class Yayin {
 public:
  explicit Yayin(std::size_t kapasite) : d_(std::make_shared<detay::YayinDurumu<T>>(kapasite)) {}
  Yayin(const Yayin& o) : d_(o.d_) {
    std::lock_guard k(d_->kilit);
    ++d_->gonderici_sayisi;
  }
  Yayin& operator=(Yayin o) noexcept {
    std::swap(d_, o.d_);
    return *this;
  }
  ~Yayin() {
    if (!d_) return;
    std::unique_lock k(d_->kilit);
    if (--d_->gonderici_sayisi == 0)
      d_->hepsine_bildir(k);
  }

  // Hands the value to every current receiver and returns how many there are; with none, the value
  // comes back as the error.
  std::expected<std::size_t, T> gonder(T deger) const {
    std::unique_lock k(d_->kilit);
    auto n = d_->alicilar.size();
    if (n == 0) return std::unexpected(std::move(deger));
    auto& y = d_->yuvalar[d_->sonraki % d_->yuvalar.size()];
    y.sira = d_->sonraki++;
    y.kalan = n;
    y.deger = std::move(deger);
    d_->hepsine_bildir(k);
    return n;
  }

  YayinAlici<T> abone_ol() const;

  std::size_t alici_sayisi() const {
    std::lock_guard k(d_->kilit);
    return d_->alicilar.size();
  }

 private:
  std::shared_ptr<detay::YayinDurumu<T>> d_;
};

template <class T>
class YayinAlici {
 public:
  YayinAlici(YayinAlici&& o) noexcept
      : d_(std::move(o.d_)), no_(o.no_), sira_(o.sira_), isaret_(std::move(o.isaret_)) {}
  YayinAlici& operator=(YayinAlici&& o) noexcept {
    if (this != &o) {
      birak();
      d_ = std::move(o.d_);
      no_ = o.no_;
      sira_ = o.sira_;
      isaret_ = std::move(o.isaret_);
    }
    return *this;
  }
  ~YayinAlici() { birak(); }

  std::expected<T, YayinHatasi> al_dene() {
    std::lock_guard k(d_->kilit);
    auto eski = d_->en_eski();
    if (sira_ < eski) {
      auto kacan = eski - sira_;
      sira_ = eski;
      return std::unexpected(YayinHatasi{YayinHatasi::Geride, kacan});
    }
    if (sira_ == d_->sonraki)
      return std::unexpected(YayinHatasi{d_->gonderici_sayisi == 0 ? YayinHatasi::Kapali : YayinHatasi::Bos, 0});
    auto& y = d_->yuvalar[sira_ % d_->yuvalar.size()];
    T deger = *y.deger;
    d_->birakildi(sira_++);
    return deger;
  }

  // The next value, Geride after falling behind, Kapali at the end; never Bos.
  asio::awaitable<std::expected<T, YayinHatasi>> al() {
    for (;;) {
      auto r = al_dene();
      if (r || r.error().tur != YayinHatasi::Bos) co_return r;
      co_await isaret_->bekle();
    }
  }

  // From now on every new value, and the close, also signals `isaret`.
  void isaret_paylas(IsaretPtr isaret) {
    std::lock_guard k(d_->kilit);
    d_->alicilar[no_] = isaret;
    isaret_ = std::move(isaret);
  }

 private:
  friend class Yayin<T>;
  YayinAlici(std::shared_ptr<detay::YayinDurumu<T>> d, std::uint64_t no, std::uint64_t sira, IsaretPtr isaret)
      : d_(std::move(d)), no_(no), sira_(sira), isaret_(std::move(isaret)) {}

  // Leaves: the values it has not taken no longer wait for it.
  void birak() {
    if (!d_) return;
    auto d = std::move(d_);
    std::lock_guard k(d->kilit);
    for (auto s = std::max(sira_, d->en_eski()); s < d->sonraki; ++s) d->birakildi(s);
    d->alicilar.erase(no_);
  }

  std::shared_ptr<detay::YayinDurumu<T>> d_;
  std::uint64_t no_ = 0;
  std::uint64_t sira_ = 0;
  IsaretPtr isaret_;
};

template <class T>
YayinAlici<T> Yayin<T>::abone_ol() const {
  auto isaret = std::make_shared<Isaret>();
  std::lock_guard k(d_->kilit);
  auto no = d_->sonraki_alici++;
  d_->alicilar.emplace(no, isaret);
  return YayinAlici<T>(d_, no, d_->sonraki, isaret);
}

}  // namespace ortak
