/*
 * One mutex guards the queue, the main-thread id and the exit code, and a condition variable wakes
 * the waiting loop when work is queued or a code is set. Work runs with the lock released in
 * calistir, gonder and bekleyenleri_calistir, so a job may post more work or call bitir without
 * deadlocking.
 */
#include "masaustu/ana_dongu.hpp"

#include <utility>

namespace masaustu {

AnaDongu::AnaDongu() : ana_(std::this_thread::get_id()) {}

int AnaDongu::calistir() {
  std::unique_lock k(kilit_);
  ana_ = std::this_thread::get_id();
  for (;;) {
    uyandir_.wait(k, [&] { return kod_ || !kuyruk_.empty(); });
    if (kod_) {
      kuyruk_.clear();
      return *kod_;
    }
    auto is = std::move(kuyruk_.front());
    kuyruk_.pop_front();
    // Released so the job can take the lock itself, through gonder or bitir.
    k.unlock();
    is();
    k.lock();
  }
}

bool AnaDongu::gonder(std::function<void()> is) {
  {
    std::lock_guard k(kilit_);
    if (kod_) return false;
    // Only work posted from another thread is queued; posted on the main thread, it runs below
    // after the lock is dropped.
    if (std::this_thread::get_id() != ana_) {
      kuyruk_.push_back(std::move(is));
      uyandir_.notify_one();
      return true;
    }
  }
  is();
  return true;
}

void AnaDongu::bitir(int kod) {
  std::lock_guard k(kilit_);
  // Later codes are ignored, so the first caller's code is returned.
  if (!kod_) kod_ = kod;
  uyandir_.notify_one();
}

void AnaDongu::sahiplen() {
  std::lock_guard k(kilit_);
  ana_ = std::this_thread::get_id();
}

bool AnaDongu::ana_iplikte_mi() const {
  std::lock_guard k(kilit_);
  return std::this_thread::get_id() == ana_;
}

bool AnaDongu::bitti_mi() const {
  std::lock_guard k(kilit_);
  return kod_.has_value();
}

std::size_t AnaDongu::bekleyenleri_calistir() {
  std::deque<std::function<void()>> isler;
  {
    std::lock_guard k(kilit_);
    ana_ = std::this_thread::get_id();
    isler.swap(kuyruk_);
  }
  for (auto& is : isler) is();
  return isler.size();
}

}  // namespace masaustu
