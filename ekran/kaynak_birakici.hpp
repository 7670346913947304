#pragma once
// The frame sources of ended sessions, released off the sessions' path. Releasing one can take long
// (its frame thread first finishes the picture it is encoding, and an HEVC encoder closes its stream
// with one more key frame: seconds on a loaded machine), so the tablet is answered first and the
// source goes afterwards, on the pool for blocking work. A new session waits for the sources still
// being released before it builds its own, so two encoders' memory peaks never overlap and a
// virtual display is switched off before the next one comes up; the program's quit waits for them
// too. That wait also bounds the frame threads of sessions that come and go quickly: a session
// starts its own only once no release is left or its wait (OturumSureleri::kaynak_birakimi, 10 s)
// is over, so while releases end within that wait no new thread runs beside them, and while one
// does not, at most one more starts per tablet place per wait.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "ekran/kaynak.hpp"

namespace ekran {

class KaynakBirakici {
 public:
  // Releases the source on the pool for blocking work and returns at once. `sahip` is what the
  // source may point into (the factory that made it): kept until the source is gone. `kullanan`,
  // the thread that borrows the source (none when it does not run), is joined first.
  void birak(std::unique_ptr<KareKaynagi> kaynak, std::shared_ptr<const void> sahip = nullptr,
             std::thread kullanan = {});
  // Waits at most `sure` until no source handed over is still being released (its thread joined
  // included); true when none is.
  bool bekle(std::chrono::nanoseconds sure) const;

 private:
  struct Durum {
    std::mutex kilit;
    std::condition_variable bitti;
    std::size_t suren = 0;  // releases handed over and not yet done
  };
  std::shared_ptr<Durum> d_ = std::make_shared<Durum>();
};

}  // namespace ekran
