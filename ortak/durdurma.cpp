#include "ortak/durdurma.hpp"

#include <vector>

#include "ortak/isaret.hpp"

namespace ortak {

Durdurma::Kayit& Durdurma::Kayit::operator=(Kayit&& o) noexcept {
  if (this != &o) {
    birak();
    d_ = std::move(o.d_);
    no_ = o.no_;
  }
  return *this;
}

void Durdurma::Kayit::birak() {
  if (auto d = d_.lock()) {
    std::function<void()> eski;  // destroyed outside the lock
    std::unique_lock k(d->kilit_);
    if (auto i = d->kancalar_.find(no_); i != d->kancalar_.end()) {
      eski = std::move(i->second);
      d->kancalar_.erase(i);
    }
    // A hook running now may still touch what its owner is about to free: wait for it.
    d->bitti_.wait(k, [&] { return d->calisan_ != no_; });
  }
  d_.reset();
}

void Durdurma::durdur() {
  std::unique_lock k(kilit_);
  if (durdu_) return;
  durdu_ = true;
  // One at a time, each marked as running, so that dropping its registration waits for it.
  while (!kancalar_.empty()) {
    auto i = kancalar_.begin();
    calisan_ = i->first;
    auto kanca = std::move(i->second);
    kancalar_.erase(i);
    k.unlock();
    kanca();
    kanca = nullptr;
    k.lock();
    calisan_ = 0;
    bitti_.notify_all();
  }
}

bool Durdurma::durdu() const {
  std::lock_guard k(kilit_);
  return durdu_;
}

Durdurma::Kayit Durdurma::kaydet(std::function<void()> kanca) {
  {
    std::lock_guard k(kilit_);
    if (!durdu_) {
      auto no = sonraki_++;
      kancalar_.emplace(no, std::move(kanca));
      return Kayit(weak_from_this(), no);
    }
  }
  kanca();
  return {};
}

asio::awaitable<bool> uyu(std::chrono::nanoseconds sure, DurdurmaPtr durdurma) {
  auto isaret = std::make_shared<Isaret>();
  Durdurma::Kayit kayit;
  if (durdurma) kayit = durdurma->kaydet([isaret] { isaret->bildir(); });
  co_await isaret->bekle(sure);
  co_return durdurma && durdurma->durdu();
}

}  // namespace ortak
