#pragma once
// The program as this machine runs it: the system's environment and ports, the web bridge with
// browser windows, the X display's monitors, the tray on the desktop's panel (the session bus's
// StatusNotifierItem), and an end on SIGINT or SIGTERM that saves like `cik`.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/kabuk/calistir.hpp"
#include "sistem/ortam.hpp"

namespace app {

// Test runs of the whole program set the ports here, "QUIC,KEŞİF,KÖPRÜ" (0: any free port), so
// that they never take the program's fixed ones.
inline constexpr const char* DENEME_PORTLARI = "RAVEZ_DENEME_PORTLARI";

struct Portlar {
  std::uint16_t quic = HOST_PORTU;
  std::uint16_t kesif = ekran::KESIF_PORTU;
  std::uint16_t kopru = 0;  // the bridge takes a free port: its address is printed or opened
  bool operator==(const Portlar&) const = default;
};
// "7180,7181,0" and the like; none for any other text.
std::optional<Portlar> portlari_oku(std::string_view metin);

// The run's settings from the process's arguments and environment, over the data folder as the
// start decided it. `acilis_suresi`: how long a browser window asked for may take until its page
// connects, instead of the bridge's own (the test build shortens it).
CalistirAyari olagan_ayar(int argc, char** argv, VeriKlasoru veri,
                          std::optional<std::chrono::milliseconds> acilis_suresi = std::nullopt);

// How a start that fails tells a desktop user, beside its line on standard error: a notification
// on the session bus ("Ravez Oduvavi başlatılamadı" and the cause) where the environment has a
// display (DISPLAY or WAYLAND_DISPLAY); without one, or when no notification service answers,
// nothing more. A notification, not a dialog: it needs no program beside this one (zenity may be
// missing), holds no exit, and stays until the user has seen it.
std::function<void(const std::string&)> baslatma_bildirici(const sistem::Ortam& ortam);

// From now on the first SIGINT or SIGTERM asks the application to exit with code 0 (the live
// sessions' usage is saved on the way); a second one ends the process at once.
void sonlandirma_sinyallerini_yakala(const std::shared_ptr<Kabuk>& kabuk);

}  // namespace app
