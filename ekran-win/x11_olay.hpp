#pragma once
// Events sent to other clients (SendEvent). The server always takes 32 bytes from the sender, and
// most of xcb's event structs are shorter: the rest would be whatever lay beside them in memory.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ekranwin {

// The wire size of every event.
inline constexpr std::size_t X_OLAY_BOYU = 32;

// Sends `olay` to `hedef` from a zeroed 32-byte buffer; `yay` and `maske` as for SendEvent.
template <class Olay>
void x_olay_gonder(xcb_connection_t* c, xcb_window_t hedef, std::uint32_t maske, const Olay& olay, bool yay = false) {
  static_assert(std::is_trivially_copyable_v<Olay> && sizeof(Olay) <= X_OLAY_BOYU);
  alignas(4) char tampon[X_OLAY_BOYU] = {};
  static_assert(sizeof tampon == X_OLAY_BOYU);
  std::memcpy(tampon, &olay, sizeof olay);
  xcb_send_event(c, yay, hedef, maske, tampon);
}

// Answers a selection request: the answer is in `ozellik` on the requestor, XCB_NONE refuses it.
inline void x_secim_bildir(xcb_connection_t* c, const xcb_selection_request_event_t& istek, xcb_atom_t ozellik) {
  xcb_selection_notify_event_t n{};
  n.response_type = XCB_SELECTION_NOTIFY;
  n.time = istek.time;
  n.requestor = istek.requestor;
  n.selection = istek.selection;
  n.target = istek.target;
  n.property = ozellik;
  x_olay_gonder(c, istek.requestor, XCB_EVENT_MASK_NO_EVENT, n);
}

}  // namespace ekranwin
