/*
 * Watches an X display over a connection of its own and records when top-level windows are mapped
 * and reparented, along with where they were. A background thread reads every event: create and
 * configure notices update the positions it keeps, while map and reparent notices are appended to
 * `olaylar_` under `kilit_`. `esitle` changes a property on a private marker window and waits
 * until the thread has counted the notice for that change. `eslemeler` then replays the recorded
 * events to follow a window into its frames.
 */
#include "masaustu/test/esleme_kaydi.hpp"

#include <poll.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

namespace masaustu::test {

namespace {

template <class T>
using Yanit = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

// xcb_connect returns a connection object even on failure, so it is still disconnected before
// throwing.
EslemeKaydi::EslemeKaydi(const std::string& gorunum) : c_(xcb_connect(gorunum.c_str(), nullptr)) {
  if (xcb_connection_has_error(c_)) {
    xcb_disconnect(c_);
    throw std::runtime_error("X ekranına bağlanılamadı");
  }
  // Only the first screen's root is watched.
  kok_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  const std::uint32_t maske = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c_, kok_, XCB_CW_EVENT_MASK, &maske);
  isaret_ = xcb_generate_id(c_);
  const std::uint32_t isaret_maskesi = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // A 1×1 input-only window at -1,-1, used only for its property notices.
  xcb_create_window(c_, 0, isaret_, kok_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                    XCB_CW_EVENT_MASK, &isaret_maskesi);
  // The mask is in place before anything else happens.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  iplik_ = std::thread([this] { calistir(); });
}

void EslemeKaydi::esitle() {
  std::unique_lock k(kilit_);
  // Each call changes the property once and each change yields one notice, so the counter reaching
  // `n` means this call's notice was read. The value written is not read back.
  const auto n = ++istenen_;
  // Its notice comes after every notice the server sent before it.
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, isaret_, XCB_ATOM_WM_NAME, XCB_ATOM_CARDINAL, 32, 1, &n);
  xcb_flush(c_);
  // A broken connection also ends the wait; the thread notifies once more when it exits.
  cv_.wait(k, [&] { return gorulen_ >= n || xcb_connection_has_error(c_); });
}

EslemeKaydi::~EslemeKaydi() {
  // The loop checks this at least every 20 ms, its poll timeout.
  dur_ = true;
  iplik_.join();
  xcb_disconnect(c_);
}

void EslemeKaydi::calistir() {
  // Where each child of the root is, as its notices tell, in their order: a window moved at once
  // after its map was there for as long as that.
  std::map<xcb_window_t, Esleme> yerler;
  auto yer = [&](xcb_window_t w, std::int16_t x, std::int16_t y, std::uint16_t g, std::uint16_t h) {
    auto& e = yerler[w];
    e.x = x;
    e.y = y;
    e.genislik = g;
    e.yukseklik = h;
  };
  while (!dur_) {
    pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
    ::poll(&p, 1, 20);
    while (Yanit<xcb_generic_event_t> o{xcb_poll_for_event(c_), &std::free}) {
      Olay olay;
      // The high bit only marks events sent by another client, so it is masked off to handle those
      // too.
      switch (o->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
          auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(o.get());
          yer(e->window, e->x, e->y, e->width, e->height);
          continue;
        }
        case XCB_CONFIGURE_NOTIFY: {
          auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(o.get());
          // Only moves reported through the root's substructure mask, that is, of the root's
          // children.
          if (e->event == kok_) yer(e->window, e->x, e->y, e->width, e->height);
          continue;
        }
        case XCB_MAP_NOTIFY: {
          auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(o.get());
          if (e->event != kok_) continue;
          olay.esleme = true;
          olay.pencere = e->window;
          // A window whose create notice was not seen is recorded at 0,0 with size 0.
          olay.yer = yerler[e->window];
          olay.yer.yonetimsiz = e->override_redirect;
          break;
        }
        case XCB_PROPERTY_NOTIFY: {
          auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(o.get());
          if (e->window != isaret_) continue;
          std::lock_guard k(kilit_);
          ++gorulen_;
          cv_.notify_all();
          continue;
        }
        case XCB_REPARENT_NOTIFY: {
          auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(o.get());
          olay.pencere = e->window;
          olay.ust = e->parent;
          // Back on the root: at the place the notice gives.
          if (e->parent == kok_) yer(e->window, e->x, e->y, yerler[e->window].genislik, yerler[e->window].yukseklik);
          break;
        }
        default:
          continue;
      }
      // Taken per event, so a concurrent `eslemeler` sees a consistent list.
      std::lock_guard k(kilit_);
      olaylar_.push_back(olay);
    }
    if (xcb_connection_has_error(c_)) break;
  }
  std::lock_guard k(kilit_);
  cv_.notify_all();
}

std::vector<EslemeKaydi::Esleme> EslemeKaydi::eslemeler(xcb_window_t w) const {
  std::lock_guard k(kilit_);
  std::vector<Esleme> r;
  xcb_window_t cerceve = XCB_WINDOW_NONE;
  for (auto& o : olaylar_) {
    if (!o.esleme) {
      // Each reparent of `w` sets the frame its later maps follow; a move back to the root clears
      // it. Example: reparent to F, F mapped, reparent to the root, F mapped again; only the first
      // map of F is kept.
      if (o.pencere == w) cerceve = o.ust == kok_ ? xcb_window_t{XCB_WINDOW_NONE} : o.ust;
      continue;
    }
    if (o.pencere == w || (cerceve != XCB_WINDOW_NONE && o.pencere == cerceve)) r.push_back(o.yer);
  }
  return r;
}

std::vector<EslemeKaydi::Esleme> EslemeKaydi::ekrandakiler(xcb_window_t w, std::uint32_t genislik,
                                                         std::uint32_t yukseklik) const {
  std::vector<Esleme> r;
  // Widened to 64 bits so a coordinate plus a size cannot overflow. x = -100 with width 100 ends
  // at 0 and is dropped; width 101 keeps it.
  for (auto& e : eslemeler(w))
    if (e.x + std::int64_t{e.genislik} > 0 && e.y + std::int64_t{e.yukseklik} > 0 && e.x < std::int64_t{genislik} &&
        e.y < std::int64_t{yukseklik})
      r.push_back(e);
  return r;
}

}  // namespace masaustu::test
