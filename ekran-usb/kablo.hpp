#pragma once
// What the host sees of the cable links: the entry that starts them, and the iPad cable's presence
// flags.
#include <functional>

#include "ekran/sunucu.hpp"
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

// Starts the cable tasks on the runtime and returns at once; each reports on its own. Called once by
// the host's listener after the session server is built. No cable back end is built in yet, so it
// starts nothing.
void kablo_gorevlerini_baslat(SunucuPtr sunucu, std::function<void()> durum_bildir);

}  // namespace ekran
