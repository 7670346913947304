#pragma once
// What a user could have seen of a window on an X display: every map of a top-level window, and of
// the frames the window manager puts windows in, recorded from its own connection with where it
// was on the screen then.
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace masaustu::test {

class EslemeKaydi {
 public:
  struct Esleme {
    std::int32_t x = 0, y = 0;
    std::uint32_t genislik = 0, yukseklik = 0;
    bool yonetimsiz = false;  // override-redirect: mapped without the window manager
    bool operator==(const Esleme&) const = default;
  };
  // Records from now on. Throws when the display cannot be reached.
  explicit EslemeKaydi(const std::string& gorunum);
  ~EslemeKaydi();
  EslemeKaydi(const EslemeKaydi&) = delete;
  EslemeKaydi& operator=(const EslemeKaydi&) = delete;

  // Returns once every notice the server sent before this call is recorded.
  void esitle();
  // The maps of window `w` on the root window, and of the frames it was in while it was in them,
  // in order.
  std::vector<Esleme> eslemeler(xcb_window_t w) const;
  // Those with something on the screen (`genislik` × `yukseklik` of it).
  std::vector<Esleme> ekrandakiler(xcb_window_t w, std::uint32_t genislik, std::uint32_t yukseklik) const;

 private:
  struct Olay {
    bool esleme = false;       // else: `pencere` was put in `ust`
    xcb_window_t pencere = 0;
    xcb_window_t ust = 0;
    Esleme yer;
  };
  void calistir();

  xcb_connection_t* c_;
  xcb_window_t kok_;
  xcb_window_t isaret_;  // a window of its own whose property `esitle` changes
  mutable std::mutex kilit_;
  std::condition_variable cv_;
  std::uint32_t istenen_ = 0, gorulen_ = 0;
  std::vector<Olay> olaylar_;
  std::atomic<bool> dur_{false};
  std::thread iplik_;
};

}  // namespace masaustu::test
