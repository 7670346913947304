#pragma once
// A private X server for one test: started with a free display number, stopped by the destructor.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <xcb/xcb.h>

#include "ekran-win/doku.hpp"
#include "ortak/hata.hpp"

namespace ekranwin::test {

class Xvfb {
 public:
  // Starts Xvfb with one screen of the given size (24-bit colour) and waits until it answers.
  // `sifirlanir`: the server resets when its last client leaves, as X servers do unless told not to
  // (and closes the connections still being set up then); off, a test's clients come and go freely.
  // Errors: Xvfb is not installed (on PATH), which a test may skip on; or it is installed and does
  // not start, which also fails the running test (fatally: a fixture's test body does not run).
  static ortak::Sonuc<std::unique_ptr<Xvfb>> baslat(std::uint32_t genislik, std::uint32_t yukseklik,
                                                    bool sifirlanir = false);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& gorunum() const { return gorunum_; }  // ":N"
  pid_t pid() const { return pid_; }
  // Ends the server (the display vanishes under its clients).
  void durdur();
  // Ends the server if it runs and starts a new one like it on the same display, as when a user's X
  // server restarts under running programs; returns once the new one answers.
  ortak::Sonuc<void> yeniden_baslat();

  // Moves the pointer; returns once the server has done it.
  void imleci_tasi(std::int32_t x, std::int32_t y);
  // Where the pointer is now.
  std::pair<std::int32_t, std::int32_t> imlec();

  // Puts `resim` onto the root window at (x, y).
  ortak::Sonuc<void> ciz(const Doku& resim, std::int32_t x = 0, std::int32_t y = 0);

 private:
  Xvfb() = default;
  // Starts the server on display `ekran` (":N"; empty: a free one) and waits until it answers.
  ortak::Sonuc<void> calistir(const std::string& ekran);

  pid_t pid_ = -1;
  std::string gorunum_;
  std::string boyut_;  // WxHx24
  bool sifirlanir_ = false;
};

// Puts `resim` onto `hedef` (a window or a pixmap) at (x, y); returns without waiting for the server.
void resmi_koy(xcb_connection_t* c, xcb_drawable_t hedef, xcb_gcontext_t gc, const Doku& resim, std::int32_t x,
               std::int32_t y);

// Whether `kosul` comes true within two seconds: requests of another client may be handled just
// after our query.
template <class F>
bool sonunda(F kosul) {
  for (int i = 0; i < 200; ++i) {
    if (kosul()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace ekranwin::test
