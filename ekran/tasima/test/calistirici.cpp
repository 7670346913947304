#include "ekran/tasima/test/calistirici.hpp"

#include <atomic>

#include <gtest/gtest.h>

namespace ekran::tasima::test {

Calistirici::~Calistirici() {
  std::atomic<bool> bitti{false};
  std::thread bekci([&] {
    for (int i = 0; i < 100 && !bitti; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!bitti) {
      ADD_FAILURE() << "çalışma ortamı boşalmadı: kapanmayan bir uç nokta ya da bekleyen bir iş var";
      havuz_.stop();
    }
  });
  havuz_.join();
  bitti = true;
  bekci.join();
}

}  // namespace ekran::tasima::test
