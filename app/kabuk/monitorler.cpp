/*
 * Reads the X display's layout for placing a window. It connects, finds the chosen screen's root,
 * takes the RandR 1.5 monitors or else the whole screen, cuts each one to the desktop's work area
 * and gives all of them the scale derived from Xft.dpi. libxcb replies are malloc'd, so each one
 * is held in a unique_ptr that frees it with std::free. A missing piece degrades the result rather
 * than failing it: no RandR monitors gives one screen-sized monitor, no work area leaves the areas
 * whole, and no Xft.dpi gives scale 1.
 */
#include "app/kabuk/monitorler.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "ekran-win/x11_baglanti.hpp"

namespace app {

using masaustu::FizikselDikdortgen;
using masaustu::Monitor;

namespace {

template <class T>
using Cevap = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Cevap<T> cevap(T* p) {
  return Cevap<T>(p, &std::free);
}

xcb_atom_t atom(xcb_connection_t* c, std::string_view ad) {
  // only_if_exists is 1, so an atom nobody created yields XCB_ATOM_NONE instead of being made; a
  // failed reply also gives NONE.
  auto r = cevap(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, ad.size(), ad.data()), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The CARDINAL values of a root window property.
std::vector<std::uint32_t> sayilar(xcb_connection_t* c, xcb_window_t kok, xcb_atom_t ozellik) {
  if (ozellik == XCB_ATOM_NONE) return {};
  // Asks for up to 1024 32-bit units; an absent property or one of another format gives an empty
  // list. The value length is in bytes, hence the / 4.
  auto r = cevap(xcb_get_property_reply(c, xcb_get_property(c, 0, kok, ozellik, XCB_ATOM_CARDINAL, 0, 1024), nullptr));
  if (!r || r->format != 32) return {};
  auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  return std::vector<std::uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
}

// The current desktop's work area, when the window manager gives one.
std::optional<FizikselDikdortgen> masaustu_calisma_alani(xcb_connection_t* c, xcb_window_t kok) {
  // _NET_WORKAREA holds four numbers per desktop: x, y, width and height.
  auto alanlar = sayilar(c, kok, atom(c, "_NET_WORKAREA"));
  if (alanlar.size() < 4) return std::nullopt;
  std::size_t masaustu = 0;
  // The current desktop is used only when its four values fit. Example: eight values and desktop 1
  // give (1 + 1) × 4 = 8 ≤ 8, so values 4 to 7 are used; desktop 5 with four values falls back to
  // desktop 0.
  if (auto g = sayilar(c, kok, atom(c, "_NET_CURRENT_DESKTOP")); !g.empty() && (g[0] + 1) * 4 <= alanlar.size())
    masaustu = g[0];
  auto* a = &alanlar[masaustu * 4];
  return FizikselDikdortgen{static_cast<std::int32_t>(a[0]), static_cast<std::int32_t>(a[1]), a[2], a[3]};
}

// Works in 64 bits so that x plus an unsigned width cannot overflow; rectangles that only touch
// give none. Example: {800, 0, 800, 900} cut by {0, 0, 1600, 860} gives {800, 0, 800, 860}.
std::optional<FizikselDikdortgen> kesisim(const FizikselDikdortgen& a, const FizikselDikdortgen& b) {
  std::int64_t sol = std::max<std::int64_t>(a.x, b.x), ust = std::max<std::int64_t>(a.y, b.y);
  std::int64_t sag = std::min<std::int64_t>(std::int64_t{a.x} + a.genislik, std::int64_t{b.x} + b.genislik);
  std::int64_t alt = std::min<std::int64_t>(std::int64_t{a.y} + a.yukseklik, std::int64_t{b.y} + b.yukseklik);
  if (sag <= sol || alt <= ust) return std::nullopt;
  return FizikselDikdortgen{static_cast<std::int32_t>(sol), static_cast<std::int32_t>(ust),
                            static_cast<std::uint32_t>(sag - sol), static_cast<std::uint32_t>(alt - ust)};
}

// RandR's active monitors, the primary one first; empty without RandR 1.5.
std::vector<Monitor> randr_monitorleri(xcb_connection_t* c, xcb_window_t kok) {
  auto* eklenti = xcb_get_extension_data(c, &xcb_randr_id);
  if (!eklenti || !eklenti->present) return {};
  auto surum = cevap(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
  // A 1.x answer below 1.5 lacks the monitor list, so no monitors are given.
  if (!surum || (surum->major_version == 1 && surum->minor_version < 5)) return {};
  // get_active is 1, so only active monitors are listed.
  auto r = cevap(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, kok, 1), nullptr));
  if (!r) return {};
  // Primaries are gathered apart and the others appended after them, keeping RandR's order within
  // each group.
  std::vector<Monitor> birincil, digerleri;
  for (auto i = xcb_randr_get_monitors_monitors_iterator(r.get()); i.rem; xcb_randr_monitor_info_next(&i)) {
    // The work area starts equal to the area and the scale at 1; x_monitorleri adjusts both later.
    FizikselDikdortgen alan{i.data->x, i.data->y, i.data->width, i.data->height};
    (i.data->primary ? birincil : digerleri).push_back(Monitor{alan, alan, 1.0});
  }
  birincil.insert(birincil.end(), digerleri.begin(), digerleri.end());
  return birincil;
}

// The desktop's resources (RESOURCE_MANAGER), where Xft.dpi sets the scale the browser draws at.
std::string kaynaklar(xcb_connection_t* c, xcb_window_t kok) {
  // long_length counts 4-byte units; a value that is not 8-bit text comes back empty.
  auto r = cevap(xcb_get_property_reply(
      c, xcb_get_property(c, 0, kok, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16), nullptr));
  if (!r || r->format != 8) return "";
  return {static_cast<const char*>(xcb_get_property_value(r.get())),
          static_cast<std::size_t>(xcb_get_property_value_length(r.get()))};
}

}  // namespace

// Only a line that starts exactly with "Xft.dpi:" counts, and the first such line decides. Spaces
// and tabs after the colon are skipped. From 96 to 768 the result is dpi / 96, so 144 gives 1.5; a
// value outside that range or one that does not parse gives 1.
double xft_olcegi(std::string_view kaynaklar) {
  constexpr std::string_view AD = "Xft.dpi:";
  for (std::size_t bas = 0; bas < kaynaklar.size();) {
    auto son = std::min(kaynaklar.find('\n', bas), kaynaklar.size());
    auto satir = kaynaklar.substr(bas, son - bas);
    bas = son + 1;
    if (!satir.starts_with(AD)) continue;
    satir.remove_prefix(AD.size());
    while (!satir.empty() && (satir.front() == ' ' || satir.front() == '\t')) satir.remove_prefix(1);
    double dpi = 0;
    auto [p, h] = std::from_chars(satir.data(), satir.data() + satir.size(), dpi);
    // Written as a negated range test, it also sends NaN to 1.
    if (h != std::errc{} || !(dpi >= 96 && dpi <= 96 * 8)) return 1.0;
    return dpi / 96;
  }
  return 1.0;
}

std::vector<Monitor> varsayilan_monitorler() {
  FizikselDikdortgen alan{0, 0, 1920, 1080};
  return {Monitor{alan, alan, 1.0}};
}

std::optional<std::vector<Monitor>> x_monitorleri(const std::string& gorunum) {
  int ekran_no = 0;
  auto c = ekranwin::x_baglan(gorunum, &ekran_no);
  if (!c) return std::nullopt;
  auto ekran = xcb_setup_roots_iterator(xcb_get_setup(c->get()));
  // Steps to the screen the display name chose; a number past the end of the screen list gives
  // none.
  for (int i = 0; i < ekran_no && ekran.rem; ++i) xcb_screen_next(&ekran);
  if (!ekran.rem) return std::nullopt;
  xcb_window_t kok = ekran.data->root;

  auto monitorler = randr_monitorleri(c->get(), kok);
  if (monitorler.empty()) {
    // Without RandR monitors, the root screen's pixel size becomes the one monitor.
    FizikselDikdortgen alan{0, 0, ekran.data->width_in_pixels, ekran.data->height_in_pixels};
    monitorler.push_back(Monitor{alan, alan, 1.0});
  }
  // A monitor that does not overlap the work area keeps its whole area as its work area.
  if (auto calisma = masaustu_calisma_alani(c->get(), kok))
    for (auto& m : monitorler)
      if (auto k = kesisim(m.alan, *calisma)) m.calisma_alani = *k;
  const double olcek = xft_olcegi(kaynaklar(c->get(), kok));
  for (auto& m : monitorler) m.olcek = olcek;
  return monitorler;
}

// The display name is captured, and each call queries afresh, so later monitor changes are seen.
std::function<std::vector<Monitor>()> monitor_kaynagi(std::optional<std::string> gorunum) {
  return [gorunum = std::move(gorunum)] {
    if (!gorunum) return varsayilan_monitorler();
    return x_monitorleri(*gorunum).value_or(varsayilan_monitorler());
  };
}

}  // namespace app
