/*
 * Queries the test's display from a separate connection: the pointer, the keyboard state and
 * button presses on the root window, and it can announce a new root size to other clients. Presses
 * are collected only after dugmeleri_dinle has selected them, and basilan_dugmeler and
 * kok_boyutu_duyur both use a pointer query as a round trip, so the server has handled every
 * earlier request before they return.
 */
#include "ekran-win/test/x_gozlemci.hpp"

#include <cstdlib>

#include "ekran-win/x11_olay.hpp"

namespace ekranwin::test {

XGozlemci::XGozlemci(const std::string& gorunum) : c_(x_baglan(gorunum).value()) {
  // The first screen's root; every query, the button selection and the size announcement use this
  // window.
  kok_ = xcb_setup_roots_iterator(xcb_get_setup(c_.get())).data->root;
}

xcb_query_pointer_reply_t XGozlemci::imlec() {
  xcb_query_pointer_reply_t r{};
  if (auto* y = xcb_query_pointer_reply(c_.get(), xcb_query_pointer(c_.get(), kok_), nullptr)) {
    r = *y;
    std::free(y);
  }
  return r;
}

bool XGozlemci::tus_basili(std::uint8_t x_kodu) {
  auto* y = xcb_query_keymap_reply(c_.get(), xcb_query_keymap(c_.get()), nullptr);
  if (!y) return false;
  // The keymap is a 32-byte bitmap with one bit per keycode: keycode 38 is byte 4 (38 / 8), bit 6
  // (38 % 8).
  const bool b = y->keys[x_kodu / 8] & (1 << (x_kodu % 8));
  std::free(y);
  return b;
}

void XGozlemci::dugmeleri_dinle() {
  const std::uint32_t maske = XCB_EVENT_MASK_BUTTON_PRESS;
  // The checked request and xcb_request_check block until the server has handled the change, so
  // presses made after this returns are reported.
  std::free(xcb_request_check(c_.get(), xcb_change_window_attributes_checked(c_.get(), kok_, XCB_CW_EVENT_MASK, &maske)));
}

std::vector<int> XGozlemci::basilan_dugmeler() {
  imlec();  // a round trip: everything sent before it has been handled
  std::vector<int> v;
  while (auto* o = xcb_poll_for_event(c_.get())) {
    // Masking 0x7F drops the sent-event flag, so presses delivered through SendEvent are counted
    // as well.
    if ((o->response_type & 0x7F) == XCB_BUTTON_PRESS)
      v.push_back(reinterpret_cast<xcb_button_press_event_t*>(o)->detail);
    std::free(o);
  }
  return v;
}

void XGozlemci::kok_boyutu_duyur(std::uint16_t genislik, std::uint16_t yukseklik) {
  xcb_configure_notify_event_t o{};
  o.response_type = XCB_CONFIGURE_NOTIFY;
  o.event = kok_;
  o.window = kok_;
  o.above_sibling = XCB_NONE;
  o.width = genislik;
  o.height = yukseklik;
  x_olay_gonder(c_.get(), kok_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, o);
  imlec();  // handled before we go on
}

}  // namespace ekranwin::test
