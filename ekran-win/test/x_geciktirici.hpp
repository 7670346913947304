#pragma once
// A relay in front of a test's X display that plays a loaded machine for the clients connecting
// through it: the reply to a request that takes a property's value away (GetProperty with delete)
// waits for the next event or error the server sends that client (at most `bekleme`), and the two
// are handed over together. So an owner sending an answer by INCR, which writes its next part as
// soon as the last is taken, always has that part's notice waiting when the client gets its reply
// and looks again. Other replies pass at once.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ortak/hata.hpp"

namespace ekranwin::test {

class XGeciktirici {
 public:
  // Takes a display number of its own (its lock file and its socket) and relays every connection
  // made to it to the server of `gorunum` (":N").
  static ortak::Sonuc<std::unique_ptr<XGeciktirici>> baslat(const std::string& gorunum,
                                                           std::chrono::milliseconds bekleme);
  // Closes every relayed connection; clients still connected see their server vanish.
  ~XGeciktirici();
  XGeciktirici(const XGeciktirici&) = delete;
  XGeciktirici& operator=(const XGeciktirici&) = delete;

  // ":M", the name to connect to.
  const std::string& gorunum() const { return gorunum_; }
  // From now on, also for a reply already waiting.
  void bekleme_ayarla(std::chrono::milliseconds bekleme);

 private:
  XGeciktirici() = default;
  void dongu();

  std::string hedef_;
  std::string gorunum_;
  std::string kilit_dosyasi_;
  std::atomic<std::chrono::milliseconds> bekleme_{};
  int dinleyen_ = -1;
  int dur_ = -1;       // eventfd
  int uyandir_ = -1;   // eventfd: the wait has changed
  std::thread is_;
};

}  // namespace ekranwin::test
