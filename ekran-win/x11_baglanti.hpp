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
// `ekran_no`, when given, receives the screen the name picks. Connects are made one at a time
// across the process: libXau finds the authority file through a static buffer. The process also
// keeps one idle connection to each display it reached, made again after that server has gone, so
// that the server never resets when one of ours closes (an X server resets when its last client
// leaves, dropping the connections it is still setting up).
// Error: "X ekranına bağlanılamadı ({gorunum or DISPLAY})".
ortak::Sonuc<XBaglantisi> x_baglan(const std::string& gorunum, int* ekran_no = nullptr);

// The output name of screen `no` of a display: ":5" and ":5.0" both give ":5.0" for screen 0; empty
// `gorunum` means the DISPLAY environment variable.
std::string x_ekran_adi(const std::string& gorunum, int no);

}  // namespace ekranwin
