/*
 * Runs queued jobs on detached threads that share one queue under one lock; a thread takes jobs
 * until it has idled for `bos_sure_` with none, or until the pool stops with the queue empty.
 */
#include "ortak/engelleyen.hpp"

#include <thread>

namespace ortak {

EngelleyenHavuz::EngelleyenHavuz(std::size_t en_cok, std::chrono::nanoseconds bos_sure)
    : en_cok_(en_cok == 0 ? 1 : en_cok), bos_sure_(bos_sure) {}

EngelleyenHavuz::~EngelleyenHavuz() {
  std::unique_lock k(kilit_);
  duruyor_ = true;
  is_var_.notify_all();
  bitti_.wait(k, [&] { return toplam_ == 0; });
}

void EngelleyenHavuz::calistir(std::move_only_function<void()> is) {
  std::unique_lock k(kilit_);
  isler_.push_back(std::move(is));
  // No new thread when every queued job has an idle thread, or when the limit is reached: a
  // running thread takes the job later.
  if (bos_ >= isler_.size() || toplam_ >= en_cok_) {
    is_var_.notify_one();
    return;
  }
  ++toplam_;
  k.unlock();
  std::thread([this] { calisan(); }).detach();
}

void EngelleyenHavuz::calisan() {
  std::unique_lock k(kilit_);
  for (;;) {
    if (isler_.empty()) {
      if (duruyor_) break;
      ++bos_;
      // false means the idle time passed with no job and no stop, so this thread ends.
      bool var = is_var_.wait_for(k, bos_sure_, [&] { return !isler_.empty() || duruyor_; });
      --bos_;
      if (!var) break;
      continue;
    }
    auto is = std::move(isler_.front());
    isler_.pop_front();
    k.unlock();
    is();
    is = nullptr;
    k.lock();
  }
  --toplam_;
  bitti_.notify_all();
}

EngelleyenHavuz& engelleyen_havuz() {
  static auto* havuz = new EngelleyenHavuz();
  return *havuz;
}

}  // namespace ortak
