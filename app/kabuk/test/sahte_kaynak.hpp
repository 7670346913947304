#pragma once
// The framework's updater as a test scripts it: each check answers the next scripted outcome, and an
// installation reports the scripted chunks, then (when told to) waits for the test, then answers.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "masaustu/guncelleyici.hpp"

namespace app::test {

class SahteKaynak final : public masaustu::Guncelleyici {
 public:
  using Parca = std::pair<std::size_t, std::optional<std::uint64_t>>;

  ortak::Sonuc<std::optional<masaustu::Guncelleme>> denetle(std::stop_token dur) override;
  ortak::Sonuc<> indir_ve_kur(const masaustu::Guncelleme& g, const masaustu::ParcaBildirimi& parca,
                              std::stop_token dur) override;
  void artiklari_sil() override;

  // The next check's outcome; a check with nothing scripted finds nothing.
  void denetim(ortak::Sonuc<std::optional<masaustu::Guncelleme>> sonuc);
  std::size_t denetimler() const;

  std::vector<Parca> parcalar;
  ortak::Sonuc<> kurulum;
  // While set, an installation waits after its chunks until `birak`.
  bool tut = false;
  // Blocks until an installation is waiting; false after five seconds.
  bool bekleyen_kurulum();
  void birak();
  std::vector<std::string> kurulan_surumler() const;
  std::size_t silmeler() const;  // calls of artiklari_sil

 private:
  mutable std::mutex kilit_;
  std::condition_variable cv_;
  std::deque<ortak::Sonuc<std::optional<masaustu::Guncelleme>>> denetimler_;
  std::size_t denetim_sayisi_ = 0;
  std::size_t silme_sayisi_ = 0;
  std::vector<std::string> kurulanlar_;
  bool bekliyor_ = false;
  bool birakildi_ = false;
};

// A release of the given version as a feed would offer it.
masaustu::Guncelleme surum(std::string s, std::optional<std::string> notlar = std::nullopt);

}  // namespace app::test
