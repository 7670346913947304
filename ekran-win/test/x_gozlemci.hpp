#pragma once
// A second client of a test's X display that looks at what injected input did to it.
#include <cstdint>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "ekran-win/x11_baglanti.hpp"

namespace ekranwin::test {

class XGozlemci {
 public:
  explicit XGozlemci(const std::string& gorunum);
  XGozlemci(const XGozlemci&) = delete;
  XGozlemci& operator=(const XGozlemci&) = delete;

  // The pointer's place and the buttons and modifiers held (its `mask`).
  xcb_query_pointer_reply_t imlec();
  bool tus_basili(std::uint8_t x_kodu);
  // Button presses on the root window from now on.
  void dugmeleri_dinle();
  // The buttons pressed since the last call (everything sent before it has been handled).
  std::vector<int> basilan_dugmeler();
  // Announces a new size of the root window to the display's clients, as the server does when the
  // screen is resized (Xvfb's screen cannot be resized); the screen itself stays as it is.
  void kok_boyutu_duyur(std::uint16_t genislik, std::uint16_t yukseklik);

 private:
  XBaglantisi c_;
  xcb_window_t kok_ = 0;
};

}  // namespace ekranwin::test
