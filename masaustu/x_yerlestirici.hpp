#pragma once
// The windows' own settings on the X desktop. Chromium takes a window's size and place from its
// command line only when it starts; a window it opens for its running instance gets the first
// window's, and no switch gives an app window no frame, always on top or no taskbar entry. So
// they are applied to the browser's window once it maps, found by the name of its launch.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "masaustu/pencere.hpp"

struct xcb_connection_t;

namespace masaustu {

// What a window asks of the desktop: its inner size and outer place in physical pixels.
struct XYerlesim {
  FizikselBoyut boyut;
  std::optional<FizikselKonum> konum;  // none: where the window manager puts it
  bool cercevesiz = false;
  bool hep_ustte = false;
  bool gorev_cubugunda = true;
  bool operator==(const XYerlesim&) const = default;
};
XYerlesim x_yerlesimi(const PencereDurumu& d);

// The name Chromium gives an app window opened on `adres`, its WM_CLASS instance: the address's
// host and path with every '/' as '_', without '_' at either end.
std::string uygulama_adi(std::string_view adres);

struct XKapatici {
  void operator()(xcb_connection_t* c) const;
};
using XBaglantisi = std::unique_ptr<xcb_connection_t, XKapatici>;
// Connects to the display; null when it cannot be reached.
using XBaglayici = std::function<XBaglantisi()>;
// The display named `gorunum` ("" for DISPLAY) through xcb.
XBaglayici x_baglayici(std::string gorunum);

// Owns the thread "yerlesim" and its connection; the destructor stops and joins it. Every call
// returns at once and may come from any thread (the bridge calls it under its lock).
class XYerlestirici {
 public:
  // None when the display cannot be reached.
  static std::unique_ptr<XYerlestirici> baslat(const XBaglayici& baglan);
  ~XYerlestirici();
  XYerlestirici(const XYerlestirici&) = delete;
  XYerlestirici& operator=(const XYerlestirici&) = delete;

  // Window `kimlik` is being opened by a launch whose browser window will be named `ad`: the next
  // top-level window of that name gets `y` once it maps. Call it before the browser starts. It
  // replaces the window's earlier launch; one whose window does not come within a few minutes is
  // dropped.
  void bekle(std::uint64_t kimlik, std::string ad, XYerlesim y);
  // The window's size or place changed: applied to its browser window when that is there,
  // otherwise kept for the launch that waits.
  void degistir(std::uint64_t kimlik, XYerlesim y);
  // The window is brought to the front with the keyboard focus, as a pager would ask: a page's own
  // focus() does not raise its browser window without a user's gesture. A window not there yet
  // gets it once it is placed.
  void odakla(std::uint64_t kimlik);

  // The X window that window `kimlik`'s launch found and placed, 0 before (for tests).
  std::uint32_t yerlestirilen(std::uint64_t kimlik) const;

 private:
  struct Ic;
  explicit XYerlestirici(std::unique_ptr<Ic> ic);
  std::unique_ptr<Ic> ic_;
};

}  // namespace masaustu
