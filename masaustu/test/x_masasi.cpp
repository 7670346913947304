/*
 * Runs a virtual X display for tests and talks to it. XMasasi starts Xvfb on a display number of
 * its own, optionally with xfwm4 on a private session bus, and can restart the server on the same
 * number. XIstemcisi opens an xcb connection to a display. It reads and writes window geometry and
 * EWMH and ICCCM properties, sends the client messages a pager or window manager would, and fakes
 * keys through XTEST. Most readers go through ozellik and atom and give an empty or zero value
 * when a reply is missing.
 */
#include "masaustu/test/x_masasi.hpp"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace masaustu::test {

namespace {

// xcb replies are allocated with malloc and belong to the caller, so each is held with std::free
// as its deleter.
template <class T>
using Yanit = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

XMasasi::XMasasi(bool pencere_yoneticisi, std::uint32_t genislik, std::uint32_t yukseklik) {
  ekran_ = fmt::format("{}x{}x24", genislik, yukseklik);
  // A display number of its own far above the ones -displayfd hands out from 0, so that no other
  // test's server takes it while this one restarts; another number when it is taken. The servers'
  // chatter stays out of the test's output.
  std::random_device rastgele;
  std::uniform_int_distribution<int> numara(1000, 49999);
  // Tries up to 20 random numbers and stops at the first server that reports a display.
  for (int deneme = 0; deneme < 20 && gorunum_.empty(); ++deneme) {
    sunucu_ = std::make_unique<AltSurec>(
        "/bin/sh", std::vector<std::string>{"-c", fmt::format("exec Xvfb :{} -displayfd 1 -screen 0 {} -nolisten tcp "
                                                              "-noreset 2>/dev/null",
                                                              numara(rastgele), ekran_)});
    // -displayfd 1 makes Xvfb write its display number to standard output once it accepts
    // connections, so this line both waits for readiness and names the display. With exec, the
    // shell's process becomes Xvfb itself.
    if (auto no = sunucu_->satir(std::chrono::seconds(30)); no && !no->empty()) gorunum_ = ":" + *no;
  }
  if (gorunum_.empty()) throw std::runtime_error("Xvfb başlamadı");
  pencere_yoneticisi_ = pencere_yoneticisi;
  if (pencere_yoneticisi) yonetici_baslat();
}

void XMasasi::yeniden_baslat() {
  // The window manager and the bus go first, since both run on the display that is about to end.
  yonetici_.reset();
  veri_yolu_.reset();
  // Asked to end, the server removes its lock and socket for the next one.
  sunucu_->durdur();
  sunucu_.reset();
  // Uses the same display number and no -displayfd, so readiness is found by connecting instead of
  // by reading a line.
  sunucu_ = std::make_unique<AltSurec>(
      "/bin/sh", std::vector<std::string>{"-c", fmt::format("exec Xvfb {} -screen 0 {} -nolisten tcp "
                                                            "-noreset 2>/dev/null",
                                                            gorunum_, ekran_)});
  // The old server's lock goes with it a moment after it ends: until the new one answers.
  if (!sonunda([&] {
        // xcb_connect returns a connection object even on failure, so it is checked with
        // xcb_connection_has_error and disconnected either way.
        auto* c = xcb_connect(gorunum_.c_str(), nullptr);
        bool var = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        return var;
      }, std::chrono::seconds(30)))
    throw std::runtime_error("Xvfb yeniden başlamadı");
  if (pencere_yoneticisi_) yonetici_baslat();
}

void XMasasi::yonetici_baslat() {
  // The window manager's settings and cache live in the object's own folder, and DISPLAY points at
  // this server.
  const std::vector<std::pair<std::string, std::string>> ortam = {
      {"XDG_CONFIG_HOME", (klasor_.yol() / "ayar").string()},
      {"XDG_CACHE_HOME", (klasor_.yol() / "onbellek").string()},
      {"DISPLAY", gorunum_}};
  veri_yolu_ = std::make_unique<OzelVeriYolu>(std::vector<std::filesystem::path>{"/usr/share/dbus-1/services"}, ortam);
  auto yonetici_ortami = ortam;
  // Only xfwm4 gets the bus address; the bus and what it starts get ortam.
  yonetici_ortami.emplace_back("DBUS_SESSION_BUS_ADDRESS", veri_yolu_->adres());
  yonetici_ = std::make_unique<AltSurec>(
      "/bin/sh", std::vector<std::string>{"-c", "exec xfwm4 --compositor=off --sm-client-disable 2>/dev/null"},
      yonetici_ortami);
  XIstemcisi istemci(gorunum_);
  // Returns once the root carries the window manager's check property within 30 seconds; otherwise
  // throws.
  if (sonunda([&] { return istemci.yonetici_var(); }, std::chrono::seconds(30))) return;
  throw std::runtime_error("xfwm4 ekranı almadı");
}

// Prints e.g. "100,120 920x640 çerçeveli üstte", each flag only when it is set.
std::ostream& operator<<(std::ostream& o, const Gorunen& g) {
  return o << g.x << "," << g.y << " " << g.genislik << "x" << g.yukseklik << (g.cerceve ? " çerçeveli" : "")
           << (g.ustte ? " üstte" : "") << (g.gorev_yok ? " görev çubuğunda yok" : "");
}

XIstemcisi::XIstemcisi(const std::string& gorunum) : c_(xcb_connect(gorunum.c_str(), nullptr)) {
  if (xcb_connection_has_error(c_)) throw std::runtime_error("X ekranına bağlanılamadı");
  kok_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

XIstemcisi::~XIstemcisi() { xcb_disconnect(c_); }

xcb_window_t XIstemcisi::yap(const std::string& ad, std::int16_t x, std::int16_t y) {
  xcb_window_t w = xcb_generate_id(c_);
  // A fixed-size, borderless window on the root at (x, y); it stays unmapped until goster.
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, kok_, x, y, 920, 640, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  // WM_CLASS holds two NUL-terminated strings, instance then class; pencereler reads back the
  // first one, `ad`.
  const std::string sinif = ad + '\0' + "ravez-oduvavi" + '\0';
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(sinif.size()), sinif.data());
  xcb_flush(c_);
  return w;
}

void XIstemcisi::goster(xcb_window_t w) {
  xcb_map_window(c_, w);
  xcb_flush(c_);
}

void XIstemcisi::yok_et(xcb_window_t w) {
  xcb_destroy_window(c_, w);
  xcb_flush(c_);
}

Gorunen XIstemcisi::gorunen(xcb_window_t w) {
  Gorunen g;
  // Geometry gives the client's size; translate gives its origin in root coordinates, which
  // geometry alone would give relative to a frame parent.
  Yanit<xcb_get_geometry_reply_t> b(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr), &std::free);
  Yanit<xcb_translate_coordinates_reply_t> t(
      xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, kok_, 0, 0), nullptr), &std::free);
  if (!b || !t) return g;
  auto kenar = ozellik(w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
  // Missing extents read as zeros, so an unframed window reports its own origin.
  kenar.resize(4, 0);  // left, right, top, bottom
  // The frame's outer corner: a window at 110,150 in the root with left extent 10 and top extent
  // 30 gives 100,120. Width and height stay the client's.
  g.x = t->dst_x - static_cast<std::int32_t>(kenar[0]);
  g.y = t->dst_y - static_cast<std::int32_t>(kenar[2]);
  g.genislik = b->width;
  g.yukseklik = b->height;
  g.cerceve = std::any_of(kenar.begin(), kenar.end(), [](std::uint32_t k) { return k != 0; });
  auto durum = ozellik(w, "_NET_WM_STATE", XCB_ATOM_ATOM);
  g.ustte = std::find(durum.begin(), durum.end(), atom("_NET_WM_STATE_ABOVE")) != durum.end();
  g.gorev_yok = std::find(durum.begin(), durum.end(), atom("_NET_WM_STATE_SKIP_TASKBAR")) != durum.end();
  return g;
}

std::vector<std::pair<xcb_window_t, std::string>> XIstemcisi::pencereler() {
  std::vector<std::pair<xcb_window_t, std::string>> v;
  // Only windows the window manager lists in _NET_CLIENT_LIST; without a manager the list is
  // empty.
  for (auto w : ozellik(kok_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
    Yanit<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr),
        &std::free);
    std::string ad;
    if (r && r->format == 8)
      ad.assign(static_cast<const char*>(xcb_get_property_value(r.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
    // Keeps the text up to the first NUL, the instance part of WM_CLASS; a window without the
    // property gets an empty name.
    v.emplace_back(w, ad.substr(0, ad.find('\0')));
  }
  return v;
}

// True only when _NET_SUPPORTING_WM_CHECK on the root holds exactly one window.
bool XIstemcisi::yonetici_var() { return ozellik(kok_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).size() == 1; }

bool XIstemcisi::gorunur_mu(xcb_window_t w) {
  Yanit<xcb_get_window_attributes_reply_t> a(
      xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr), &std::free);
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t XIstemcisi::ust(xcb_window_t w) {
  for (;;) {
    Yanit<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr), &std::free);
    // Walks up until the parent is the root, giving the top-level window, which is the manager's
    // frame when the manager reparents; w itself when a query fails.
    if (!r || r->parent == r->root || r->parent == XCB_WINDOW_NONE) return w;
    w = r->parent;
  }
}

bool XIstemcisi::var_mi(xcb_window_t w) {
  Yanit<xcb_get_window_attributes_reply_t> a(
      xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr), &std::free);
  // The request fails and the reply is null once the window no longer exists.
  return a != nullptr;
}

bool XIstemcisi::yonetimsiz_mi(xcb_window_t w) {
  Yanit<xcb_get_window_attributes_reply_t> a(
      xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr), &std::free);
  return a && a->override_redirect;
}

std::string XIstemcisi::baslik(xcb_window_t w) {
  Yanit<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256), nullptr),
      &std::free);
  // Reads a UTF-8 _NET_WM_NAME of up to 1024 bytes (256 units of 4 bytes); empty when it is
  // absent.
  if (!r || r->format != 8) return "";
  return {static_cast<const char*>(xcb_get_property_value(r.get())),
          static_cast<std::size_t>(xcb_get_property_value_length(r.get()))};
}

std::vector<std::string> XIstemcisi::eylemler(xcb_window_t w) {
  std::vector<std::string> adlar;
  for (auto a : ozellik(w, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM)) {
    Yanit<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr), &std::free);
    if (r) adlar.emplace_back(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
  }
  return adlar;
}

std::vector<std::uint32_t> XIstemcisi::boyut_ipuclari(xcb_window_t w) {
  return ozellik(w, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
}

void XIstemcisi::boyut_ipuclarini_yaz(xcb_window_t w, const std::vector<std::uint32_t>& alanlar) {
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                      static_cast<std::uint32_t>(alanlar.size()), alanlar.data());
  xcb_flush(c_);
}

void XIstemcisi::koke_gonder(xcb_window_t w, const std::string& tur, std::vector<std::uint32_t> veri) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = w;
  m.type = atom(tur);
  // An EWMH client message carries five 32-bit words; unused ones are zero.
  veri.resize(5, 0);
  std::copy(veri.begin(), veri.end(), m.data.data32);
  // Sent to the root with substructure redirect and notify, so the window manager, which selects
  // those on the root, receives it.
  xcb_send_event(c_, 0, kok_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&m));
  xcb_flush(c_);
}

void XIstemcisi::boyut_iste(xcb_window_t w, std::uint32_t genislik, std::uint32_t yukseklik) {
  // Width and height only, north-west gravity, from a pager (as the window manager's own drag).
  koke_gonder(w, "_NET_MOVERESIZE_WINDOW", {1u | (1u << 10) | (1u << 11) | (2u << 12), 0, 0, genislik, yukseklik});
}

void XIstemcisi::buyutme_iste(xcb_window_t w) {
  koke_gonder(w, "_NET_WM_STATE",
              {1, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
}

void XIstemcisi::kapatma_iste(xcb_window_t w) { koke_gonder(w, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2}); }

void XIstemcisi::istemciden_kapatma_iste(xcb_window_t w) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = w;
  m.type = atom("WM_PROTOCOLS");
  m.data.data32[0] = atom("WM_DELETE_WINDOW");
  m.data.data32[1] = XCB_CURRENT_TIME;
  // WM_DELETE_WINDOW goes to the window itself with no event mask, the way a window manager sends
  // it on close.
  xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
  xcb_flush(c_);
}

void XIstemcisi::imleci_tasi(std::int32_t x, std::int32_t y) {
  xcb_warp_pointer(c_, XCB_WINDOW_NONE, kok_, 0, 0, 0, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  xcb_flush(c_);
}

void XIstemcisi::tuslara_bas(const std::vector<std::uint32_t>& tuslar) {
  const auto* kurulum = xcb_get_setup(c_);
  const auto ilk = kurulum->min_keycode;
  // The count of keycodes from min to max, e.g. 8 to 255 gives 248.
  const std::uint8_t adet = kurulum->max_keycode - ilk + 1;
  Yanit<xcb_get_keyboard_mapping_reply_t> h(
      xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, ilk, adet), nullptr), &std::free);
  if (!h) return;
  const auto* semboller = xcb_get_keyboard_mapping_keysyms(h.get());
  const int n = h->keysyms_per_keycode;
  // The first keycode whose mapping row holds the symbol in any column; 0 when none does.
  auto kod = [&](std::uint32_t sembol) -> std::uint8_t {
    for (int i = 0; i < adet; ++i)
      for (int j = 0; j < n; ++j)
        if (semboller[i * n + j] == sembol) return static_cast<std::uint8_t>(ilk + i);
    return 0;
  };
  std::vector<std::uint8_t> kodlar;
  for (auto t : tuslar) kodlar.push_back(kod(t));
  // Presses in the given order and releases in reverse, as a chord: {Control, q} goes Control
  // down, q down, q up, Control up.
  for (auto k : kodlar) xcb_test_fake_input(c_, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  for (auto k = kodlar.rbegin(); k != kodlar.rend(); ++k)
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, *k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c_);
}

xcb_window_t XIstemcisi::odakta() {
  Yanit<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr), &std::free);
  return r ? r->focus : xcb_window_t{XCB_WINDOW_NONE};
}

std::optional<std::uint32_t> XIstemcisi::piksel(xcb_window_t w, std::int16_t x, std::int16_t y) {
  Yanit<xcb_get_image_reply_t> r(
      xcb_get_image_reply(c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, x, y, 1, 1, ~0u), nullptr), &std::free);
  if (!r || xcb_get_image_data_length(r.get()) < 4) return std::nullopt;
  std::uint32_t p;
  std::memcpy(&p, xcb_get_image_data(r.get()), 4);
  // Keeps the low three bytes of the first four-byte value and drops the top byte.
  return p & 0xffffff;
}

std::uint32_t XIstemcisi::pid(xcb_window_t w) {
  auto p = ozellik(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
  return p.empty() ? 0 : p[0];
}

xcb_atom_t XIstemcisi::atom(const std::string& ad) {
  Yanit<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(ad.size()), ad.data()), nullptr),
      &std::free);
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<std::uint32_t> XIstemcisi::ozellik(xcb_window_t w, const std::string& ad, xcb_atom_t tur) {
  Yanit<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom(ad), tur, 0, 1024), nullptr), &std::free);
  if (!r || r->format != 32) return {};
  auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  // The value length is in bytes, so dividing by 4 gives the count of 32-bit values.
  return {v, v + xcb_get_property_value_length(r.get()) / 4};
}

}  // namespace masaustu::test
