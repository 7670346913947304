#include "ekran-win/x11_baglanti.hpp"

#include <cstdlib>

namespace ekranwin {

ortak::Sonuc<XBaglantisi> x_baglan(const std::string& gorunum) {
  // A failed connect still hands out an object that must be disconnected.
  XBaglantisi c(xcb_connect(gorunum.empty() ? nullptr : gorunum.c_str(), nullptr));
  if (xcb_connection_has_error(c.get()))
    return ortak::hata(fmt::format("X ekranına bağlanılamadı ({})", gorunum.empty() ? "DISPLAY" : gorunum));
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
