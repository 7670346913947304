#pragma once
// A private X desktop for one test: Xvfb with one screen and, when asked for, xfwm4 managing it
// (on a private session bus, which it needs for its settings). The destructor ends them.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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
  // The server ends, as a display restart does (every client loses its connection), and a new one
  // starts on the same display, with the window manager again when there was one.
  void yeniden_baslat();
  // The session bus the window manager uses (empty without one).
  std::string veri_yolu() const { return veri_yolu_ ? veri_yolu_->adres() : ""; }

 private:
  ortak::test::GeciciKlasor klasor_;  // the window manager's settings
  std::unique_ptr<AltSurec> sunucu_;
  std::unique_ptr<OzelVeriYolu> veri_yolu_;
  std::unique_ptr<AltSurec> yonetici_;
  std::string gorunum_;
  std::string ekran_;  // the screen's geometry as Xvfb takes it
  bool pencere_yoneticisi_ = false;

  void yonetici_baslat();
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

  // Unmapped, at the size and place the browser gives every window after its first (or at `x`,
  // `y`, as a browser told where to put it), with the WM_CLASS instance `ad`.
  xcb_window_t yap(const std::string& ad, std::int16_t x = 0, std::int16_t y = 0);
  void goster(xcb_window_t w);
  // As a browser destroys the window of a page it closes.
  void yok_et(xcb_window_t w);
  Gorunen gorunen(xcb_window_t w);
  // Whether it is on the screen (mapped, and its parents too).
  bool gorunur_mu(xcb_window_t w);
  // Whether it exists (not destroyed).
  bool var_mi(xcb_window_t w);
  // The top-level window it is in: its window manager's frame, or itself when it has none.
  xcb_window_t ust(xcb_window_t w);
  // Whether the window manager leaves it alone (override-redirect).
  bool yonetimsiz_mi(xcb_window_t w);
  // Its title as the taskbar shows it (_NET_WM_NAME).
  std::string baslik(xcb_window_t w);
  // The actions the window manager offers for it (_NET_WM_ALLOWED_ACTIONS), by name.
  std::vector<std::string> eylemler(xcb_window_t w);
  // WM_NORMAL_HINTS's 18 fields (empty when it has none), and a rewrite of them as the browser
  // does when it maps or resizes a window.
  std::vector<std::uint32_t> boyut_ipuclari(xcb_window_t w);
  void boyut_ipuclarini_yaz(xcb_window_t w, const std::vector<std::uint32_t>& alanlar);
  // What a user's dragging of an edge, or a double click on the title bar, asks of the window
  // manager.
  void boyut_iste(xcb_window_t w, std::uint32_t genislik, std::uint32_t yukseklik);
  void buyutme_iste(xcb_window_t w);
  // The window manager's close (as its close button or Alt+F4), asked as a pager asks.
  void kapatma_iste(xcb_window_t w);
  // What a window manager sends the window's client for that close (WM_DELETE_WINDOW), sent to it
  // straight: also for a window the window manager does not have (withdrawn).
  void istemciden_kapatma_iste(xcb_window_t w);
  // Moves the pointer to a point of the screen.
  void imleci_tasi(std::int32_t x, std::int32_t y);
  // Presses the keys (X keysyms) in order and lets them go in reverse, through XTest, as a user's
  // chord on the focused window.
  void tuslara_bas(const std::vector<std::uint32_t>& tuslar);
  // The managed windows with their WM_CLASS instances.
  std::vector<std::pair<xcb_window_t, std::string>> pencereler();
  // Whether a window manager has announced itself on the root window.
  bool yonetici_var();
  // The window with the keyboard focus.
  xcb_window_t odakta();
  // The colour (0xRRGGBB) the screen shows at a point of a viewable window; none when it is not.
  std::optional<std::uint32_t> piksel(xcb_window_t w, std::int16_t x, std::int16_t y);
  // The process that says it owns the window (_NET_WM_PID), 0 when none does.
  std::uint32_t pid(xcb_window_t w);

 private:
  xcb_atom_t atom(const std::string& ad);
  std::vector<std::uint32_t> ozellik(xcb_window_t w, const std::string& ad, xcb_atom_t tur);
  void koke_gonder(xcb_window_t w, const std::string& tur, std::vector<std::uint32_t> veri);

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
