/*
 * Fake update source for the updater tests. It answers checks from a queue, records installs,
 * reports the configured download parts, and can hold an install until the test releases it. The
 * counters let tests see how many checks and clean-ups ran.
 */
#include "app/kabuk/test/sahte_kaynak.hpp"

#include <chrono>

namespace app::test {

ortak::Sonuc<std::optional<masaustu::Guncelleme>> SahteKaynak::denetle(std::stop_token) {
  std::lock_guard k(kilit_);
  ++denetim_sayisi_;
  // When the queue is empty, each check reports no update.
  if (denetimler_.empty()) return std::nullopt;
  auto s = std::move(denetimler_.front());
  denetimler_.pop_front();
  return s;
}

ortak::Sonuc<> SahteKaynak::indir_ve_kur(const masaustu::Guncelleme& g, const masaustu::ParcaBildirimi& parca,
                                         std::stop_token) {
  {
    std::lock_guard k(kilit_);
    kurulanlar_.push_back(g.surum);
  }
  // The lock is released while the parts are reported, so the callback can call back into this
  // object without deadlocking.
  for (auto& [n, toplam] : parcalar) parca(n, toplam);
  std::unique_lock k(kilit_);
  // Once birak() has run, later installs no longer block, because birakildi_ is never reset.
  if (tut) {
    bekliyor_ = true;
    cv_.notify_all();
    cv_.wait(k, [&] { return birakildi_; });
  }
  return kurulum;
}

void SahteKaynak::denetim(ortak::Sonuc<std::optional<masaustu::Guncelleme>> sonuc) {
  std::lock_guard k(kilit_);
  denetimler_.push_back(std::move(sonuc));
}

std::size_t SahteKaynak::denetimler() const {
  std::lock_guard k(kilit_);
  return denetim_sayisi_;
}

bool SahteKaynak::bekleyen_kurulum() {
  std::unique_lock k(kilit_);
  return cv_.wait_for(k, std::chrono::seconds(5), [&] { return bekliyor_; });
}

void SahteKaynak::birak() {
  std::lock_guard k(kilit_);
  birakildi_ = true;
  cv_.notify_all();
}

void SahteKaynak::artiklari_sil() {
  std::lock_guard k(kilit_);
  ++silme_sayisi_;
}

std::size_t SahteKaynak::silmeler() const {
  std::lock_guard k(kilit_);
  return silme_sayisi_;
}

std::vector<std::string> SahteKaynak::kurulan_surumler() const {
  std::lock_guard k(kilit_);
  return kurulanlar_;
}

// Builds an update with the given version and notes, an empty third field, and fixed package
// location and signature strings.
masaustu::Guncelleme surum(std::string s, std::optional<std::string> notlar) {
  return {std::move(s), std::move(notlar), std::nullopt, "https://sunucu/paket", "imza"};
}

}  // namespace app::test
