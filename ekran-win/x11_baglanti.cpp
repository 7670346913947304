#include "ekran-win/x11_baglanti.hpp"

#include <cstdlib>
#include <mutex>

namespace ekranwin {

ortak::Sonuc<XBaglantisi> x_baglan(const std::string& gorunum, int* ekran_no) {
  // XauFileName reallocates a static buffer when XAUTHORITY is unset: two connects at once free it
  // under each other.
  static std::mutex baglanma;
  std::unique_lock kilit(baglanma);
  // A failed connect still hands out an object that must be disconnected.
  XBaglantisi c(xcb_connect(gorunum.empty() ? nullptr : gorunum.c_str(), ekran_no));
  kilit.unlock();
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
