/*
 * Each bekle call records its pause and then blocks until the test's tur releases it. tur advances
 * the fake clock and releases every wait recorded so far. durdur wakes all waiters for good, and
 * bekle then returns false.
 */
#include "app/host/test/sahte_bekleyici.hpp"

namespace app::test {

bool SahteBekleyici::bekle(std::chrono::milliseconds sure) {
  std::unique_lock k(kilit_);
  sureler_.push_back(sure);
  auto sira = sureler_.size();
  degisti_.notify_all();
  // sira is this wait's 1-based position, so the third wait is released once tur sets serbest_ to
  // 3.
  degisti_.wait(k, [&] { return durdu_ || serbest_ >= sira; });
  return !durdu_;
}

void SahteBekleyici::durdur() {
  std::lock_guard k(kilit_);
  durdu_ = true;
  degisti_.notify_all();
}

void SahteBekleyici::bekleyene_kadar(std::size_t n) {
  std::unique_lock k(kilit_);
  degisti_.wait(k, [&] { return durdu_ || sureler_.size() >= n; });
}

void SahteBekleyici::tur() {
  std::unique_lock k(kilit_);
  degisti_.wait(k, [&] { return durdu_ || sureler_.size() > serbest_; });
  if (durdu_) return;
  // The clock moves by the latest pause only, the one the loop is blocked on now.
  if (saat_) saat_->ilerlet(sureler_.back());
  serbest_ = sureler_.size();
  auto sonraki = serbest_ + 1;
  degisti_.notify_all();
  // Returns only when the next wait arrives, so one whole round of the loop ran in between.
  degisti_.wait(k, [&] { return durdu_ || sureler_.size() >= sonraki; });
}

std::vector<std::chrono::milliseconds> SahteBekleyici::sureler() const {
  std::lock_guard k(kilit_);
  return sureler_;
}

}  // namespace app::test
