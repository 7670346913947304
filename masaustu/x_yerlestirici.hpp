#pragma once
// The windows' own settings on the X desktop. Chromium takes a window's size and place from its
// command line only when it starts; a window it opens for its running instance gets the first
// window's, and no switch gives an app window no frame, always on top or no taskbar entry. So
// they are applied to the browser's window once it maps, found by the name of its launch.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "masaustu/pencere.hpp"
#include "masaustu/x_yerlesim.hpp"

struct xcb_connection_t;

namespace masaustu {

struct XKapatici {
  void operator()(xcb_connection_t* c) const;
};
using XBaglantisi = std::unique_ptr<xcb_connection_t, XKapatici>;
// Connects to the display; null when it cannot be reached.
using XBaglayici = std::function<XBaglantisi()>;
// The display named `gorunum` ("" for DISPLAY) through xcb.
XBaglayici x_baglayici(std::string gorunum);

struct XYerlestiriciAyari {
  // Where the displays are, for a window without a place of its own (none: the X screen).
  std::function<std::vector<Monitor>()> monitorler;
  // How long the browser's map of a window caught before it mapped is waited for; after that the
  // map is taken as lost (the window manager dropped it), and the window shows when asked without
  // it. Long enough for a loaded machine, whose browser maps a window seconds after naming it: that
  // long a window whose map was lost is late to show.
  std::chrono::milliseconds yakalama_suresi = std::chrono::seconds(10);
  // Called on the placer's thread just before a caught window is given back to the window manager
  // (for tests: a browser's map in that moment).
  std::function<void(std::uint32_t pencere)> birakmadan_once;
};

// Owns the thread "yerlesim" and its connection; the destructor stops and joins it. Every call
// returns at once and may come from any thread (the bridge calls it under its lock). When the X
// server goes (a display restart), the thread connects again, as the clipboard does: at once when
// asked for something, else after a wait that grows to a few seconds; windows of the old server are
// forgotten.
class XYerlestirici {
 public:
  // None without a way to connect.
  static std::unique_ptr<XYerlestirici> baslat(XBaglayici baglan, XYerlestiriciAyari ayar = {});
  ~XYerlestirici();
  XYerlestirici(const XYerlestirici&) = delete;
  XYerlestirici& operator=(const XYerlestirici&) = delete;

  // Window `kimlik` is being opened by a launch whose browser window will be named `ad`: the next
  // top-level window of that name gets `y` once it maps. Call it before the browser starts. It
  // replaces the window's earlier launch; one whose window does not come within a few minutes is
  // dropped. `gidince` is told, on the placer's thread, when that browser window is destroyed after
  // the browser mapped it (the user closed it, or the browser ended): whether it was on the screen
  // then, shown as asked, rather than withdrawn or with a show asked of it not there yet.
  void bekle(std::uint64_t kimlik, std::string ad, XYerlesim y, std::function<void(bool ekrandaydi)> gidince = {});
  // The window's size, place or visibility changed: applied to its browser window when that is
  // there, otherwise kept for the launch that waits. A hidden window is withdrawn (unmapped, so the
  // window manager drops it from the screen and the taskbar; the browser keeps it and its page); a
  // shown one is mapped again at its place, its states asked for anew once it is managed.
  void degistir(std::uint64_t kimlik, XYerlesim y);
  // The window is brought to the front with the keyboard focus, as a pager would ask: a page's own
  // focus() does not raise its browser window without a user's gesture. A window not there yet
  // gets it once it is placed.
  void odakla(std::uint64_t kimlik);

  // The X window that window `kimlik`'s launch found and placed, 0 before (for tests).
  std::uint32_t yerlestirilen(std::uint64_t kimlik) const;
  // Whether it has a connection to the display now (for tests).
  bool bagli() const;

 private:
  struct Ic;
  explicit XYerlestirici(std::unique_ptr<Ic> ic);
  std::unique_ptr<Ic> ic_;
};

}  // namespace masaustu
