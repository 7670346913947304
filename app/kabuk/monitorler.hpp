#pragma once
// Where the displays are, for placing the tray panel: the RandR monitors of the X display with
// their work areas, or one 1920 × 1080 screen on a machine without an X display.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masaustu/pencere.hpp"

namespace app {

// One 1920 × 1080 screen at the origin, all of it work area.
std::vector<masaustu::Monitor> varsayilan_monitorler();

// The monitors of the X display `gorunum`, the primary one first. A monitor's work area is its area
// cut to the desktop's work area (_NET_WORKAREA, set by the window manager for its panels), or all
// of it when there is none; its scale is the desktop's (Xft.dpi over 96). None when the display
// cannot be reached.
std::optional<std::vector<masaustu::Monitor>> x_monitorleri(const std::string& gorunum);

// The scale in the X resources' text: Xft.dpi over 96; 1 without one, or for one below 96 or absurd.
double xft_olcegi(std::string_view kaynaklar);

// Asks anew at every call: the X display's monitors when there is one (the default screen when it
// cannot be reached), else varsayilan_monitorler.
std::function<std::vector<masaustu::Monitor>()> monitor_kaynagi(std::optional<std::string> gorunum);

}  // namespace app
