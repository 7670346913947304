/*
 * Each release runs as a task on the blocking-work pool, counted in a shared state that `bekle`
 * waits on until it reaches zero; the task keeps its own reference to that state.
 */
#include "ekran/kaynak_birakici.hpp"

#include "ortak/engelleyen.hpp"

namespace ekran {

void KaynakBirakici::birak(std::unique_ptr<KareKaynagi> kaynak, std::shared_ptr<const void> sahip,
                           std::thread kullanan) {
  if (!kaynak && !kullanan.joinable()) return;
  {
    std::lock_guard k(d_->kilit);
    // Counted before the task is queued, so a `bekle` made just after cannot see zero.
    ++d_->suren;
  }
  ortak::engelleyen_havuz().calistir([d = d_, kaynak = std::move(kaynak), sahip = std::move(sahip),
                                      kullanan = std::move(kullanan)]() mutable {
    // Joined first, since that thread may still be using the source.
    if (kullanan.joinable()) kullanan.join();
    kaynak.reset();
    // Dropped only after the source, which may point into it.
    sahip.reset();
    {
      std::lock_guard k(d->kilit);
      --d->suren;
    }
    d->bitti.notify_all();
  });
}

bool KaynakBirakici::bekle(std::chrono::nanoseconds sure) const {
  std::unique_lock k(d_->kilit);
  return d_->bitti.wait_for(k, sure, [&] { return d_->suren == 0; });
}

}  // namespace ekran
