#pragma once
// The frame sources of ended sessions, released off the sessions' path. Releasing one can take long
// (an HEVC encoder closes its stream with one more key frame: seconds on a loaded machine), so the
// tablet is answered first and the source goes afterwards, on the pool for blocking work. A new
// session waits for the sources still being released before it builds its own, so two encoders'
// memory peaks never overlap and a virtual display is switched off before the next one comes up;
// the program's quit waits for them too.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "ekran/kaynak.hpp"

namespace ekran {

class KaynakBirakici {
 public:
  // Releases the source on the pool for blocking work and returns at once. `sahip` is what the
  // source may point into (the factory that made it): kept until the source is gone.
  void birak(std::unique_ptr<KareKaynagi> kaynak, std::shared_ptr<const void> sahip = nullptr);
  // Waits at most `sure` until no source handed over is still being released; true when none is.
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
