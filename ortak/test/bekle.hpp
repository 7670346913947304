#pragma once
// Waiting in a test for something another thread brings about.
#include <chrono>
#include <thread>

namespace ortak::test {

// Polls `kosul` every 10 ms until it holds or 10 s have passed; whether it held.
template <class F>
bool bekle(F kosul) {
  for (int i = 0; i < 1000; ++i) {
    if (kosul()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return kosul();
}

}  // namespace ortak::test
