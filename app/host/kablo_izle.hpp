#pragma once
// The iPad cable's presence watch: every few seconds a probe on the blocking pool finds out whether
// an iPad is on the USB bus and whether Apple's mobile-device service answers, keeps the pair in the
// process-wide record the status shows, and pushes the status when either fact changed.
#include <chrono>
#include <functional>

#include <asio/awaitable.hpp>

#include "ekran-usb/ipad_varligi.hpp"
#include "ortak/durdurma.hpp"
#include "ortak/kilitli.hpp"

namespace app {

inline constexpr std::chrono::seconds KABLO_IZLEME_ARALIGI{3};

// IPAD_KABLO: written only by kablo_izle; the status copies it under the lock. Until the first
// probe completes: takili false, apple true.
ortak::Kilitli<ekran::IpadKablo>& ipad_kablo();

struct KabloIzlemeAyari {
  // One probe (blocking): ipad_var_mi on this machine's bus and service when not given.
  std::function<ekran::IpadKablo()> yokla;
  std::chrono::nanoseconds aralik = KABLO_IZLEME_ARALIGI;  // from one probe's end to the next start
  ortak::Kilitli<ekran::IpadKablo>* kayit = &ipad_kablo();
  ortak::DurdurmaPtr durdurma;  // the program's end; none: never ends
};

// The first probe starts at once. A probe that does not complete (throws) changes nothing and
// notifies nobody. `bildir` is called once per changed probe, outside the lock.
asio::awaitable<void> kablo_izle(std::function<void()> bildir, KabloIzlemeAyari ayar);

}  // namespace app
