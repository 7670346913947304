#pragma once
// The program's windows: the four kinds by label with their sizes and flags, opening or raising one
// by label, the new window's fallback show, and the tray panel placed beside the tray icon.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "app/kabuk/kabuk.hpp"
#include "masaustu/pencere.hpp"
#include "masaustu/tepsi.hpp"
#include "masaustu/uygulama.hpp"

namespace app {

inline constexpr std::string_view PANEL_ETIKETI = "menu";
inline constexpr std::string_view AYARLAR_ETIKETI = "ayarlar";
inline constexpr std::string_view CIHAZ_EKLE_ETIKETI = "cihaz-ekle";
inline constexpr std::string_view YENILIKLER_ETIKETI = "yenilikler";
inline constexpr std::string_view PANEL_ACILDI_OLAYI = "menu-acildi";
inline constexpr std::chrono::nanoseconds SONRA_GOSTER_BEKLEMESI{1'500'000'000};
inline constexpr std::chrono::nanoseconds PANEL_KORUMASI{300'000'000};
// How long after the set-up step opened a window by itself a shown tray panel keeps the focus. That
// window's fallback show, its browser window mapping and its page's first show each take the focus
// on their own during a cold start, which measured up to about 6 s under load.
inline constexpr std::chrono::nanoseconds KENDILIGINDEN_ACILIS_SURESI{15'000'000'000};

// The settings of a window opened by label: "ayarlar", "yenilikler", and any other label as the
// add-device window. All are created hidden.
masaustu::PencereAyari pencere_ayari(std::string_view etiket);
// The tray panel "menu": hidden, transparent, frameless, always on top, unfocused, no taskbar entry.
masaustu::PencereAyari panel_ayari();

// Raises the window with this label (unminimise, show, focus), or creates it hidden and starts its
// fallback show on a thread of its own. A build failure is one line on standard error.
void pencere_ac(const Kabuk& kabuk, masaustu::Uygulama& uygulama, std::string_view etiket);
// The body of that thread: waits, then shows and focuses the window unless it is visible already.
void pencereyi_sonra_goster(const std::function<void(std::chrono::nanoseconds)>& uyu, const masaustu::Pencere& pencere);

// pencere_ac for a window the program opens by itself at start; the instant is kept for
// panel_odagi_kaybetti.
void kendiliginden_ac(Kabuk& kabuk, masaustu::Uygulama& uygulama, std::string_view etiket);

// Creates the hidden tray panel; the framework's error when it cannot.
ortak::Sonuc<> menu_penceresi_kur(masaustu::Uygulama& uygulama);
// The tray icon was clicked: hides a visible panel, or places and shows it beside the icon and
// tells the pages "menu-acildi" (not within 300 ms of the panel hiding itself). A panel that is
// gone is made again first.
void menu_goster(Kabuk& kabuk, masaustu::Uygulama& uygulama, const masaustu::SimgeDikdortgeni& simge);
// Places the panel beside the tray icon by panel_konumu, at the scale of the icon's monitor.
void panel_yerlestir(masaustu::Uygulama& uygulama, const masaustu::Pencere& panel,
                     const masaustu::SimgeDikdortgeni& simge);
// The panel's page changed its height: a shown panel is placed again beside the icon that showed
// it (above the icon, it keeps its bottom edge).
void panel_boyutlandi(Kabuk& kabuk, masaustu::Uygulama& uygulama, const masaustu::Pencere& panel);
// The panel lost the focus: it hides, and the instant is kept for menu_goster's guard. A panel that
// is still shown within KENDILIGINDEN_ACILIS_SURESI of a window the program opened by itself takes
// the focus back instead: that window took it, not the user.
void panel_odagi_kaybetti(Kabuk& kabuk, const masaustu::Pencere& panel);

// Where the panel goes, in physical pixels: centred under the icon, or above it when the icon lies
// in the lower half of its monitor's work area, kept inside that work area. `monitor_bul` gives the
// monitor that contains a physical point.
masaustu::FizikselKonum panel_konumu(
    double olcek, const masaustu::SimgeDikdortgeni& simge, masaustu::FizikselBoyut panel,
    const std::function<std::optional<masaustu::Monitor>(double, double)>& monitor_bul);

}  // namespace app
