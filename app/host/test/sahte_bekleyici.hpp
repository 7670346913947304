#pragma once
// A watcher pause that the test releases one round at a time, moving a fake clock by the pause.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "app/host/bekleyici.hpp"
#include "ortak/saat.hpp"

namespace app::test {

class SahteBekleyici final : public Bekleyici {
 public:
  explicit SahteBekleyici(ortak::SahteSaat* saat = nullptr) : saat_(saat) {}

  bool bekle(std::chrono::milliseconds sure) override;
  void durdur() override;

  // Blocks until the thread waits for the `n`th time (counted from 1) or has been stopped.
  void bekleyene_kadar(std::size_t n);
  // Waits for the thread to wait, ends that wait (advancing the clock by its length) and returns once the
  // thread is waiting again: one whole round of the loop has run.
  void tur();
  std::vector<std::chrono::milliseconds> sureler() const;

 private:
  ortak::SahteSaat* saat_;
  mutable std::mutex kilit_;
  std::condition_variable degisti_;
  std::vector<std::chrono::milliseconds> sureler_;
  std::size_t serbest_ = 0;  // waits released so far
  bool durdu_ = false;
};

}  // namespace app::test
