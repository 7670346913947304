#pragma once
// A D-Bus connection served by a thread of its own ("tepsi"). The thread owns the connection: it
// opens it, runs every handler the connection calls and `uyandi`, and closes it; no other thread
// touches it. Other threads only wake it, which never blocks them.
//
// Who stops it: the destructor (the thread is joined, the connection closed). A connection that
// cannot be opened or that breaks ends the thread with one line on standard error; the owner goes on
// without the bus.
#include <systemd/sd-bus.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ortak/tanimlayici.hpp"

namespace masaustu::sni {

struct VeriYoluKapat {
  // Not flushed: a bus that stopped reading must not hold the owner's destructor.
  void operator()(sd_bus* b) const { sd_bus_close_unref(b); }
};
using VeriYoluTutucu = std::unique_ptr<sd_bus, VeriYoluKapat>;

// Opens a connection to the bus at `adres` (the user's session bus from the environment when none)
// into `tutucu`. Error: a negative error number.
int veri_yolu_ac(const std::optional<std::string>& adres, VeriYoluTutucu& tutucu);

class VeriYolu {
 public:
  struct Isleyiciler {
    // Once, with the open connection, before anything else runs on it.
    std::function<void(sd_bus*)> kur;
    // After each `uyandir` (several wake-ups may come as one).
    std::function<void(sd_bus*)> uyandi;
  };

  // `adres`: a bus address; the user's session bus from the environment when none.
  VeriYolu(std::optional<std::string> adres, Isleyiciler isleyiciler);
  ~VeriYolu();
  VeriYolu(const VeriYolu&) = delete;
  VeriYolu& operator=(const VeriYolu&) = delete;

  // Any thread.
  void uyandir();

 private:
  void calis();
  std::optional<std::string> adres_;
  Isleyiciler isleyiciler_;
  ortak::Tanimlayici uyandirici_;
  std::atomic<bool> dur_{false};
  std::thread iplik_;
};

}  // namespace masaustu::sni
