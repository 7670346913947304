/*
 * bekle sleeps on the condition variable until the timeout or durdur, which sets the flag under
 * the lock before waking every waiter.
 */
#include "app/host/bekleyici.hpp"

namespace app {

bool GercekBekleyici::bekle(std::chrono::milliseconds sure) {
  std::unique_lock k(kilit_);
  uyandir_.wait_for(k, sure, [&] { return durdu_; });
  return !durdu_;
}

void GercekBekleyici::durdur() {
  {
    std::lock_guard k(kilit_);
    durdu_ = true;
  }
  uyandir_.notify_all();
}

}  // namespace app
