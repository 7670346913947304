#include "ekran-win/x11_baglanti.hpp"

namespace ekranwin {

ortak::Sonuc<XBaglantisi> x_baglan(const std::string& gorunum) {
  // A failed connect still hands out an object that must be disconnected.
  XBaglantisi c(xcb_connect(gorunum.empty() ? nullptr : gorunum.c_str(), nullptr));
  if (xcb_connection_has_error(c.get()))
    return ortak::hata(fmt::format("X ekranına bağlanılamadı ({})", gorunum.empty() ? "DISPLAY" : gorunum));
  return c;
}

}  // namespace ekranwin
