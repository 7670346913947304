#pragma once
// A value behind its own mutex, reachable only for the length of one call.
#include <mutex>
#include <utility>

namespace ortak {

template <class T>
class Kilitli {
 public:
  template <class... A>
  explicit Kilitli(A&&... a) : deger_(std::forward<A>(a)...) {}

  // Runs f(value) under the lock and returns its result; never wait inside f.
  template <class F>
  decltype(auto) ile(F&& f) {
    std::lock_guard k(kilit_);
    return std::forward<F>(f)(deger_);
  }
  template <class F>
  decltype(auto) ile(F&& f) const {
    std::lock_guard k(kilit_);
    return std::forward<F>(f)(deger_);
  }

  // A copy of the value as it is now.
  T kopya() const {
    std::lock_guard k(kilit_);
    return deger_;
  }

 private:
  mutable std::mutex kilit_;
  T deger_;
};

}  // namespace ortak
