#pragma once
// The pause between two rounds of a watcher thread, and the signal that ends the thread.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace app {

class Bekleyici {
 public:
  virtual ~Bekleyici() = default;
  // Waits `sure`; false (at once or on waking) once `durdur` was called.
  virtual bool bekle(std::chrono::milliseconds sure) = 0;
  // Ends every present and future wait; called by the owner of the thread before joining it.
  virtual void durdur() = 0;
};

// Waits in real time.
class GercekBekleyici final : public Bekleyici {
 public:
  bool bekle(std::chrono::milliseconds sure) override;
  void durdur() override;

 private:
  std::mutex kilit_;
  std::condition_variable uyandir_;
  bool durdu_ = false;
};

}  // namespace app
