#pragma once
// What a user sees of a browser window from the moment it is on the screen: its image read a few
// milliseconds apart from then on, each frame with where the window was, how many colours it showed,
// and whether it showed just what the screen showed there before. The window's own background,
// before its browser draws, is one colour; a window without one leaves the screen as it was.
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace masaustu::test {

class KareKaydi {
 public:
  struct Kare {
    std::chrono::microseconds zaman{};  // since the window was first seen on the screen
    std::int32_t x = 0, y = 0;          // its outer place, as Gorunen gives it
    std::uint32_t genislik = 0, yukseklik = 0;
    std::size_t renkler = 0;   // distinct colours, on a grid of every third pixel; 0: partly off the screen
    std::uint32_t baskin = 0;  // the commonest colour (0xRRGGBB)
    bool onceki = false;       // the screen there as it was when the recording began
  };
  // Watches window `w`, already there, from the first moment it is viewable with something on the
  // screen, for `sure`. The screen is read first.
  KareKaydi(const std::string& gorunum, xcb_window_t w, std::chrono::milliseconds sure = std::chrono::milliseconds(800));
  // Watches the first top-level window whose WM_CLASS instance matches `ad`: one made from now on
  // when `yalniz_yeni`.
  KareKaydi(const std::string& gorunum, std::regex ad, bool yalniz_yeni,
            std::chrono::milliseconds sure = std::chrono::milliseconds(800));
  ~KareKaydi();
  KareKaydi(const KareKaydi&) = delete;
  KareKaydi& operator=(const KareKaydi&) = delete;

  // The frames read, each one that differs from the one before (empty when the window was not on
  // the screen within `bekleme`). Blocks until the recording is over.
  std::vector<Kare> kareler(std::chrono::seconds bekleme = std::chrono::seconds(90));
  // The longest time between two reads.
  std::chrono::microseconds en_uzun_aralik() const;
  xcb_window_t pencere() const { return pencere_; }

 private:
  struct Yer {
    std::int32_t x = 0, y = 0;        // outer
    std::int32_t ic_x = 0, ic_y = 0;  // inner
    std::uint32_t genislik = 0, yukseklik = 0;
  };
  void calistir(std::chrono::milliseconds sure);
  void ekrani_oku();
  bool bul();
  // Where the window is now, when it is viewable with something on the screen.
  std::optional<Yer> ekrandaki_yeri();
  std::optional<Kare> oku(std::chrono::microseconds zaman);

  xcb_connection_t* c_;
  xcb_window_t kok_;
  std::atomic<xcb_window_t> pencere_{XCB_WINDOW_NONE};
  std::optional<std::regex> ad_;
  std::vector<xcb_window_t> eskiler_;  // windows there before, not the one looked for
  xcb_atom_t kenarlar_ = XCB_ATOM_NONE;
  std::vector<std::uint32_t> ekran_;  // the screen when the recording began, a pixel each
  std::uint32_t ekran_genisligi_ = 0, ekran_yuksekligi_ = 0;
  mutable std::mutex kilit_;
  std::condition_variable cv_;
  bool bitti_ = false;
  std::vector<Kare> kareler_;
  std::chrono::microseconds en_uzun_{};
  std::atomic<bool> dur_{false};
  std::thread iplik_;
};

std::ostream& operator<<(std::ostream& o, const KareKaydi::Kare& k);
// The frames one to a line, for a failure's message.
std::string kareler_yazisi(const std::vector<KareKaydi::Kare>& kareler);

}  // namespace masaustu::test
