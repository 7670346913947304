#pragma once
// What a browser window asks of the X desktop, and the pure rules the placer follows with it: the
// hints merged into the browser's own, where a window without a place goes, and the name Chromium
// gives an app window.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masaustu/pencere.hpp"

namespace masaustu {

// What a window asks of the desktop: its inner size and outer place in physical pixels, whether it
// is on the screen, and what the user may do with it.
struct XYerlesim {
  FizikselBoyut boyut;
  std::optional<FizikselKonum> konum;  // none: centred on the pointer's monitor when it first shows
  bool cercevesiz = false;
  bool hep_ustte = false;
  bool gorev_cubugunda = true;
  bool gorunur = true;  // false: withdrawn, off the screen and out of the taskbar, yet not closed
  std::optional<FizikselBoyut> en_az;  // inner size
  bool boyutlanir = true;
  bool kucultulur = true;
  bool buyutulur = true;
  bool operator==(const XYerlesim&) const = default;
};
XYerlesim x_yerlesimi(const PencereDurumu& d);

// Where a browser window is launched that the placer is to put on the screen itself: off every
// screen. Such a window is taken out of the window manager's hands before it maps (the browser maps
// it at once, framed where the browser or the window manager chose, for a moment before the placer
// can act), and then mapped by the placer at its place when it is to show.
inline constexpr FizikselKonum EKRAN_DISI{-10000, -10000};

// The bits of the two hint properties the rules below write.
// _MOTIF_WM_HINTS: flags, then the functions.
inline constexpr std::uint32_t MOTIF_ISLEVLER = 1u << 0, MOTIF_SUSLEMELER = 1u << 1;
inline constexpr std::uint32_t ISLEV_BOYUT = 1u << 1, ISLEV_TASI = 1u << 2, ISLEV_KUCULT = 1u << 3,
                               ISLEV_BUYUT = 1u << 4, ISLEV_KAPAT = 1u << 5;
// WM_NORMAL_HINTS's flags.
inline constexpr std::uint32_t IPUCU_KULLANICI_KONUMU = 1u << 0, IPUCU_PROGRAM_KONUMU = 1u << 2,
                               IPUCU_EN_AZ = 1u << 4, IPUCU_EN_COK = 1u << 5;

// The window's _MOTIF_WM_HINTS (flags, functions, decorations, input mode, status) from what the
// browser wrote (`mevcut`, possibly shorter or empty): the functions the window allows, and no
// decorations for a frameless one; the rest as the browser had it.
std::array<std::uint32_t, 5> motif_ipuclari(std::span<const std::uint32_t> mevcut, const XYerlesim& y);
// The window's WM_NORMAL_HINTS (18 fields) from what the browser wrote: the minimum size, and the
// size as both minimum and maximum for a window that is not resizable; the rest as it was.
std::array<std::uint32_t, 18> boyut_ipuclari(std::span<const std::uint32_t> mevcut, const XYerlesim& y);
// Where a window without a place of its own first shows, as a desktop places a new window: centred
// in the work area of the monitor holding the pointer (the first monitor, else the screen, when
// the pointer is on none), moved on by a step while a window the program placed earlier is there.
FizikselKonum yeni_pencere_konumu(FizikselBoyut boyut, std::optional<FizikselKonum> imlec,
                                  const std::vector<Monitor>& monitorler, FizikselDikdortgen ekran,
                                  const std::vector<FizikselKonum>& oncekiler);

// The name Chromium gives an app window opened on `adres`, its WM_CLASS instance: the address's
// host and path with every '/' as '_', without '_' at either end.
std::string uygulama_adi(std::string_view adres);

}  // namespace masaustu
