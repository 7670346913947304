/*
 * Drives a desktop window through an X server over xcb. The constructor interns the window-manager
 * atoms once and reads the root window from the first screen. Most methods then follow one
 * pattern: send a request, wait for its reply, and free that reply with std::free through `Yanit`.
 * Changes that the window manager arbitrates are sent as client messages to the root window when
 * `_NET_SUPPORTED` lists the request; otherwise the window is configured directly. `yakala` and
 * `birak` form a pair: the first marks an unmapped window override-redirect and parks it at
 * `EKRAN_DISI`, and the second clears that flag.
 */
#include "masaustu/x_masaustu.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace masaustu {

namespace {

// xcb replies are allocated with malloc and belong to the caller, hence free rather than delete.
struct Serbest {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Yanit = std::unique_ptr<T, Serbest>;

constexpr std::uint32_t DURUM_EKLE = 1;
// As a pager or tool asks, not as the window's own client: window managers follow these.
constexpr std::uint32_t KAYNAK_ARAC = 2;

xcb_atom_t atom_al(xcb_connection_t* c, std::string_view ad) {
  Yanit<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(ad.size()), ad.data()), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

const xcb_screen_t& ekrani(xcb_connection_t* c) { return *xcb_setup_roots_iterator(xcb_get_setup(c)).data; }

}  // namespace

XMasaustu::XMasaustu(xcb_connection_t* c)
    : c_(c),
      kok_(ekrani(c).root),
      motif_(atom_al(c, "_MOTIF_WM_HINTS")),
      durum_(atom_al(c, "_NET_WM_STATE")),
      ustte_(atom_al(c, "_NET_WM_STATE_ABOVE")),
      gorev_yok_(atom_al(c, "_NET_WM_STATE_SKIP_TASKBAR")),
      tasi_(atom_al(c, "_NET_MOVERESIZE_WINDOW")),
      etkin_(atom_al(c, "_NET_ACTIVE_WINDOW")),
      desteklenen_(atom_al(c, "_NET_SUPPORTED")),
      kenarlar_(atom_al(c, "_NET_FRAME_EXTENTS")) {}

std::optional<std::string> XMasaustu::sinif_adi(xcb_window_t w) {
  Yanit<xcb_get_property_reply_t> r(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
  if (!r || r->format != 8 || xcb_get_property_value_length(r.get()) == 0) return std::nullopt;
  auto* v = static_cast<const char*>(xcb_get_property_value(r.get()));
  const std::string_view deger(v, static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
  // WM_CLASS holds two zero-terminated strings. A value without a zero is returned whole.
  return std::string(deger.substr(0, deger.find('\0')));  // the instance; the class follows it
}

std::optional<XMasaustu::Nitelik> XMasaustu::nitelik(xcb_window_t w) {
  Yanit<xcb_get_window_attributes_reply_t> a(
      xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
  if (!a) return std::nullopt;
  // Viewable and unviewable windows both count as mapped here.
  return Nitelik{a->map_state != XCB_MAP_STATE_UNMAPPED, a->override_redirect != 0};
}

std::optional<FizikselKonum> XMasaustu::dis_konum(xcb_window_t w) {
  Yanit<xcb_translate_coordinates_reply_t> t(
      xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, kok_, 0, 0), nullptr));
  if (!t) return std::nullopt;
  auto k = ozellik(w, kenarlar_, XCB_ATOM_CARDINAL, 4);
  k.resize(4, 0);  // left, right, top, bottom
  // The client origin in root coordinates, moved out by the frame's left and top extents. A client
  // at (110, 130) with extents 10, 10, 30, 5 gives (100, 100). Without the property, the extents
  // are zero.
  return FizikselKonum{t->dst_x - static_cast<std::int32_t>(k[0]), t->dst_y - static_cast<std::int32_t>(k[2])};
}

std::optional<FizikselKonum> XMasaustu::imlec() {
  Yanit<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, kok_), nullptr));
  // The root coordinates only mean something when the pointer is on this screen.
  if (!p || !p->same_screen) return std::nullopt;
  return FizikselKonum{p->root_x, p->root_y};
}

FizikselDikdortgen XMasaustu::ekran() const {
  const auto& e = ekrani(c_);
  return {0, 0, e.width_in_pixels, e.height_in_pixels};
}

void XMasaustu::izle(xcb_window_t w) {
  const std::uint32_t maske = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Replaces this connection's event mask on the window rather than adding to it.
  xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &maske);
}

std::optional<XMasaustu::Nitelik> XMasaustu::yakala(xcb_window_t w, FizikselBoyut boyut) {
  // Holding the server keeps other clients, the window manager among them, from acting between the
  // map-state check and the override-redirect change.
  xcb_grab_server(c_);
  auto n = nitelik(w);
  if (n && !n->eslenmis) {
    const std::uint32_t evet = 1;
    xcb_change_window_attributes(c_, w, XCB_CW_OVERRIDE_REDIRECT, &evet);
    yapilandir(w, boyut, EKRAN_DISI);
  }
  xcb_ungrab_server(c_);
  xcb_flush(c_);
  // The attributes come from before the change, so the caller can tell whether the window was
  // already mapped.
  return n;
}

void XMasaustu::birak(xcb_window_t w) {
  const std::uint32_t hayir = 0;
  xcb_change_window_attributes(c_, w, XCB_CW_OVERRIDE_REDIRECT, &hayir);
}

void XMasaustu::ortude_degil(xcb_window_t w) {
  xcb_visibility_notify_event_t e{};
  e.response_type = XCB_VISIBILITY_NOTIFY;
  e.window = w;
  e.state = XCB_VISIBILITY_UNOBSCURED;
  alignas(4) char tampon[32] = {};
  std::memcpy(tampon, &e, sizeof e);
  // A synthetic VisibilityNotify sent to the window itself; the zeroed 32-byte buffer fills the
  // part of the event that the struct leaves out.
  xcb_send_event(c_, 0, w, XCB_EVENT_MASK_VISIBILITY_CHANGE, tampon);
}

void XMasaustu::arka_plani_kaldir(xcb_window_t w) {
  const std::uint32_t yok = XCB_BACK_PIXMAP_NONE;
  xcb_change_window_attributes(c_, w, XCB_CW_BACK_PIXMAP, &yok);
}

void XMasaustu::esle(xcb_window_t w) { xcb_map_window(c_, w); }

void XMasaustu::eslemeyi_kaldir(xcb_window_t w) { xcb_unmap_window(c_, w); }

void XMasaustu::geri_cek(xcb_window_t w) {
  xcb_unmap_window(c_, w);
  xcb_unmap_notify_event_t e{};
  e.response_type = XCB_UNMAP_NOTIFY;
  e.event = kok_;
  e.window = w;
  // Under ICCCM, withdrawing a window needs this synthetic UnmapNotify on the root in addition to
  // the real unmap.
  koke_olay_gonder(e);
}

std::vector<std::uint32_t> XMasaustu::ozellik(xcb_window_t w, xcb_atom_t ad, xcb_atom_t tur, std::uint32_t uzunluk) {
  // `uzunluk` counts 32-bit units. An absent property, or one of another format, gives an empty
  // list.
  Yanit<xcb_get_property_reply_t> r(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, ad, tur, 0, uzunluk), nullptr));
  if (!r || r->format != 32) return {};
  auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  // The value length is in bytes, so dividing by 4 gives the number of 32-bit items.
  return {v, v + xcb_get_property_value_length(r.get()) / 4};
}

void XMasaustu::ipuclarini_uygula(xcb_window_t w, const XYerlesim& y) {
  auto m = ozellik(w, motif_, motif_, 5);
  auto yeni_m = motif_ipuclari(m, y);
  // The Motif hints are rewritten only when the computed words differ and either the window is
  // frameless or the flags word has MOTIF_ISLEVLER set.
  if (m.size() != yeni_m.size() || !std::equal(m.begin(), m.end(), yeni_m.begin()))
    if (y.cercevesiz || yeni_m[0] & MOTIF_ISLEVLER)
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, motif_, motif_, 32, 5, yeni_m.data());
  auto n = ozellik(w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
  auto yeni_n = boyut_ipuclari(n, y);
  // WM_NORMAL_HINTS has 18 words; they are written only when they changed and a minimum size is
  // set or resizing is off.
  if (n.size() != yeni_n.size() || !std::equal(n.begin(), n.end(), yeni_n.begin()))
    if (y.en_az || !y.boyutlanir)
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                          yeni_n.data());
}

void XMasaustu::durumlari_yaz(xcb_window_t w, const XYerlesim& y) {
  std::vector<xcb_atom_t> durumlar;
  if (y.hep_ustte) durumlar.push_back(ustte_);
  if (!y.gorev_cubugunda) durumlar.push_back(gorev_yok_);
  // Replace mode drops any states the property held before. With neither option set, an empty list
  // is written.
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, durum_, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(durumlar.size()), durumlar.data());
}

// Unlike `durumlari_yaz`, this asks the window manager with one client message per state instead
// of writing the property.
void XMasaustu::durumlari_iste(xcb_window_t w, const XYerlesim& y) {
  if (y.hep_ustte) durum_ekle(w, ustte_);
  if (!y.gorev_cubugunda) durum_ekle(w, gorev_yok_);
}

void XMasaustu::konumu_bildir(xcb_window_t w) {
  auto n = ozellik(w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
  // Zero-filling to 18 words guarantees that the flags word exists when the property is missing.
  n.resize(18, 0);
  // A position already marked as user or program given is left alone; otherwise the
  // program-position flag asks the manager to keep the window where it was placed.
  if (n[0] & (IPUCU_KULLANICI_KONUMU | IPUCU_PROGRAM_KONUMU)) return;
  n[0] |= IPUCU_PROGRAM_KONUMU;
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, n.data());
}

// To the window manager, through the root window. The server takes 32 bytes from the sender, and
// most event structs are shorter: the rest would be whatever lay beside them.
template <class Olay>
void XMasaustu::koke_olay_gonder(const Olay& olay) {
  static_assert(std::is_trivially_copyable_v<Olay> && sizeof(Olay) <= 32);
  alignas(4) char tampon[32] = {};
  std::memcpy(tampon, &olay, sizeof olay);
  // propagate is 0; the substructure masks reach the window manager, which selects them on the
  // root.
  xcb_send_event(c_, 0, kok_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, tampon);
}

void XMasaustu::koke_gonder(xcb_window_t w, xcb_atom_t tur, const std::uint32_t (&veri)[5]) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = w;
  m.type = tur;
  std::memcpy(m.data.data32, veri, sizeof veri);
  koke_olay_gonder(m);
}

// The data words are the action, the first state, no second state, and the source indication.
void XMasaustu::durum_ekle(xcb_window_t w, xcb_atom_t a) { koke_gonder(w, durum_, {DURUM_EKLE, a, 0, KAYNAK_ARAC, 0}); }

bool XMasaustu::yonetici_destekler(xcb_atom_t istek) {
  // Each call reads up to 4096 atoms from the root, so every query costs a round trip. A manager
  // without the property supports nothing.
  auto a = ozellik(kok_, desteklenen_, XCB_ATOM_ATOM, 4096);
  return std::find(a.begin(), a.end(), istek) != a.end();
}

void XMasaustu::odakla(xcb_window_t w) {
  if (yonetici_destekler(etkin_)) {
    // The data words are the source indication and the timestamp.
    koke_gonder(w, etkin_, {KAYNAK_ARAC, XCB_CURRENT_TIME, 0, 0, 0});
    return;
  }
  const std::uint32_t ustte_yigin = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &ustte_yigin);
  // Without a manager that handles activation, the window is raised, then given focus, which
  // reverts to the pointer root.
  xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
}

void XMasaustu::geometri(xcb_window_t w, FizikselBoyut boyut, std::optional<FizikselKonum> konum) {
  if (yonetici_destekler(tasi_)) {
    // Bits 0–7 hold the gravity (1), bits 10 and 11 mark width and height, and bits 12–13 hold the
    // source. Without a position this is 0x2C01.
    std::uint32_t bayrak = XCB_GRAVITY_NORTH_WEST | (1u << 10) | (1u << 11) | (KAYNAK_ARAC << 12);
    // Bits 8 and 9 mark x and y, giving 0x2F01.
    if (konum) bayrak |= (1u << 8) | (1u << 9);
    const std::uint32_t x = konum ? static_cast<std::uint32_t>(konum->x) : 0;
    const std::uint32_t y = konum ? static_cast<std::uint32_t>(konum->y) : 0;
    koke_gonder(w, tasi_, {bayrak, x, y, boyut.genislik, boyut.yukseklik});
    return;
  }
  yapilandir(w, boyut, konum);
}

void XMasaustu::yapilandir(xcb_window_t w, FizikselBoyut boyut, std::optional<FizikselKonum> konum) {
  std::vector<std::uint32_t> degerler;
  std::uint16_t maske = XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
  if (konum) {
    maske |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
    // The value list must follow the mask's bit order (x, y, width, height), which is why the
    // position goes in before the size.
    degerler = {static_cast<std::uint32_t>(konum->x), static_cast<std::uint32_t>(konum->y)};
  }
  degerler.push_back(boyut.genislik);
  degerler.push_back(boyut.yukseklik);
  xcb_configure_window(c_, w, maske, degerler.data());
}

}  // namespace masaustu
