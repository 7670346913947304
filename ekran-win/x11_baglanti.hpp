#pragma once
// One client connection to an X display, shared by capture and input.
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "ortak/hata.hpp"

namespace ekranwin {

struct XKapatici {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
// Dropping it disconnects.
using XBaglantisi = std::unique_ptr<xcb_connection_t, XKapatici>;

// `gorunum`: an X display name such as ":5"; empty means the DISPLAY environment variable.
// Error: "X ekranına bağlanılamadı ({gorunum or DISPLAY})".
ortak::Sonuc<XBaglantisi> x_baglan(const std::string& gorunum);

}  // namespace ekranwin
