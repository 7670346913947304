#pragma once
// The browsers an opener started on its profile, each with the singleton folder it made in the
// temporary folder. A browser names that folder in the profile's links only while it runs, and one
// that is killed, dies with its X server or is cut short early in its start leaves the folder
// behind: so the folder is learned from the links while the profile's lock names that browser (from
// the time it made them), and removed once the browser is gone, however and whenever it went.
//
// Ownership: it owns the processes (ended by `bitir` and the destructor) and one thread,
// "tarayici-bekci", started with the first browser and joined by the destructor. The thread looks
// every 50 ms while a running browser's folder is not known yet, every second otherwise, and not at
// all while there is no browser.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "sistem/calistirici.hpp"

namespace masaustu {

// The browsers the opener starts run on a profile of the program's own and are the program's: when
// it quits they get `bekleme` to end once their windows were told to close, then the main process
// is asked to end and, `pay` later, the rest is killed.
struct TarayiciSahipligi {
  std::chrono::milliseconds bekleme{1000};
  std::chrono::milliseconds pay{1000};
};

class TarayiciSurecleri {
 public:
  TarayiciSurecleri(std::filesystem::path profil, TarayiciSahipligi sahiplik);
  ~TarayiciSurecleri();
  TarayiciSurecleri(const TarayiciSurecleri&) = delete;
  TarayiciSurecleri& operator=(const TarayiciSurecleri&) = delete;

  // Before a browser starts on the profile: those gone leave nothing behind first, so that the new
  // one takes over none of their links.
  void bitenleri_temizle();
  // A browser just started on the profile (one that hands its window to the running browser ends at
  // once and never makes a singleton of its own).
  void ekle(sistem::SahipliSurec surec);
  // Ends every browser: `bekleme` to end by itself, then SIGTERM to it and `pay`, then SIGKILL to its
  // group and `pay` again; then what each left goes. Returns once they are gone.
  void bitir();

 private:
  struct Tarayici {
    sistem::SahipliSurec surec;
    pid_t pid;
    std::optional<std::filesystem::path> tekil;  // its singleton folder, once known
  };
  void ogren(Tarayici& t) const;
  void temizle(Tarayici& t) const;
  // Under `kilit_`: removes those gone, after what they left; learns the folders not known yet.
  void yokla();
  void bekci();

  const std::filesystem::path profil_;
  const TarayiciSahipligi sahiplik_;
  std::mutex kilit_;
  std::condition_variable cv_;
  std::vector<Tarayici> tarayicilar_;
  bool duruyor_ = false;
  std::thread bekci_;
};

}  // namespace masaustu
