/*
 * Waits through the injected sleep when set, else sleeps the thread.
 */
#include "ekran-win/zamanlama.hpp"

#include <thread>

namespace ekranwin {

void Zamanlama::bekle(std::chrono::nanoseconds sure) const {
  if (uyu) {
    uyu(sure);
  } else {
    std::this_thread::sleep_for(sure);
  }
}

}  // namespace ekranwin
