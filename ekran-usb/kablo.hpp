#pragma once
// What the host sees of the cable links: the iPad cable's presence flags.
#include "ortak/kilitli.hpp"

namespace ekran {

struct IpadKablo {
  bool takili = false;  // an iPad is plugged in by USB
  bool apple = true;    // Apple's mobile-device service answers on its local port
  bool operator==(const IpadKablo&) const = default;
};

// Process-wide. Written only by the cable side's presence watcher after each probe (the status push
// follows when the flags changed); the host's status snapshot copies it under the lock.
ortak::Kilitli<IpadKablo>& ipad_kablo();

}  // namespace ekran
