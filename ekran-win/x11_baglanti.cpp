#include "ekran-win/x11_baglanti.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

namespace ekranwin {

namespace {

XBaglantisi baglanti_ac(const std::string& gorunum, int* ekran_no) {
  return XBaglantisi(xcb_connect(gorunum.empty() ? nullptr : gorunum.c_str(), ekran_no));
}

// Whether the server of `c` is still there. The connection asks for nothing: what comes is either
// an event sent to every client (a keymap change) or the end of the connection.
bool canli(xcb_connection_t* c) {
  while (xcb_generic_event_t* o = xcb_poll_for_event(c)) std::free(o);
  return xcb_connection_has_error(c) == 0;
}

}  // namespace

ortak::Sonuc<XBaglantisi> x_baglan(const std::string& gorunum, int* ekran_no) {
  // XauFileName reallocates a static buffer when XAUTHORITY is unset: two connects at once free it
  // under each other.
  static std::mutex baglanma;
  // An X server resets when its last client leaves, and drops the connections it is still setting
  // up then. Capture drops a connection and makes the next at once, other threads come and go: on
  // a display nothing else holds (a bare server, or one restarted under us, our clipboard's
  // connection gone with the old one) every drop could take the next connect with it. An idle
  // connection per display, kept for the life of the process, means our drops never reset it.
  // Left to the end of the process: threads may still connect while statics are destroyed.
  static auto& tutulan = *new std::map<std::string, XBaglantisi>;
  std::lock_guard kilit(baglanma);
  // A failed connect still hands out an object that must be disconnected.
  XBaglantisi c = baglanti_ac(gorunum, ekran_no);
  if (xcb_connection_has_error(c.get()))
    return ortak::hata(fmt::format("X ekranına bağlanılamadı ({})", gorunum.empty() ? "DISPLAY" : gorunum));
  // Made while `c` is open, so no reset can drop it; replaced once its server has gone.
  auto& t = tutulan[gorunum];
  if (!t || !canli(t.get())) t = baglanti_ac(gorunum, nullptr);
  return c;
}

std::string x_ekran_adi(const std::string& gorunum, int no) {
  std::string taban = gorunum;
  if (taban.empty()) {
    const char* ortam = std::getenv("DISPLAY");
    taban = ortam ? ortam : "";
  }
  // A screen number already in the name is dropped; outputs are numbered by screen after it.
  auto nokta = taban.rfind('.');
  auto iki_nokta = taban.rfind(':');
  if (nokta != std::string::npos && iki_nokta != std::string::npos && nokta > iki_nokta) taban.resize(nokta);
  return fmt::format("{}.{}", taban, no);
}

}  // namespace ekranwin
