#pragma once
// A private X desktop for one test: Xvfb with one screen and, when asked for, xfwm4 managing it
// (on a private session bus, which it needs for its settings). The destructor ends them.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "masaustu/test/alt_surec.hpp"
#include "masaustu/test/ozel_veri_yolu.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace masaustu::test {

class XMasasi {
 public:
  // Returns once the server answers and the window manager has taken the screen. Throws when
  // either does not start.
  explicit XMasasi(bool pencere_yoneticisi, std::uint32_t genislik = 1920, std::uint32_t yukseklik = 1080);
  const std::string& gorunum() const { return gorunum_; }  // ":N"
  // The session bus the window manager uses (empty without one).
  std::string veri_yolu() const { return veri_yolu_ ? veri_yolu_->adres() : ""; }

 private:
  ortak::test::GeciciKlasor klasor_;  // the window manager's settings
  std::unique_ptr<AltSurec> sunucu_;
  std::unique_ptr<OzelVeriYolu> veri_yolu_;
  std::unique_ptr<AltSurec> yonetici_;
  std::string gorunum_;
};

// What the desktop shows of a window: its outer place, inner size, frame and states.
struct Gorunen {
  std::int32_t x = 0, y = 0;
  std::uint32_t genislik = 0, yukseklik = 0;
  bool cerceve = false;
  bool ustte = false, gorev_yok = false;
  bool operator==(const Gorunen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Gorunen& g);

// A test's own client of the desktop: makes top-level windows as a browser would and reads
// windows back.
class XIstemcisi {
 public:
  explicit XIstemcisi(const std::string& gorunum);
  ~XIstemcisi();
  XIstemcisi(const XIstemcisi&) = delete;
  XIstemcisi& operator=(const XIstemcisi&) = delete;

  // Unmapped, at the size and place the browser gives every window after its first, with the
  // WM_CLASS instance `ad`.
  xcb_window_t yap(const std::string& ad);
  void goster(xcb_window_t w);
  Gorunen gorunen(xcb_window_t w);
  // The managed windows with their WM_CLASS instances.
  std::vector<std::pair<xcb_window_t, std::string>> pencereler();
  // Whether a window manager has announced itself on the root window.
  bool yonetici_var();
  // The window with the keyboard focus.
  xcb_window_t odakta();
  // The process that says it owns the window (_NET_WM_PID), 0 when none does.
  std::uint32_t pid(xcb_window_t w);

 private:
  xcb_atom_t atom(const std::string& ad);
  std::vector<std::uint32_t> ozellik(xcb_window_t w, const std::string& ad, xcb_atom_t tur);

  xcb_connection_t* c_;
  xcb_window_t kok_;
};

// Whether `kosul` comes true within `sure`, a limit generous for a slow machine.
template <class F>
bool sonunda(F kosul, std::chrono::seconds sure = std::chrono::seconds(20)) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (std::chrono::steady_clock::now() < son) {
    if (kosul()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return kosul();
}

}  // namespace masaustu::test
