/*
 * Runs the presence watch: each round runs the probe on the blocking pool, swaps its result into
 * the record under the lock, and calls `bildir` only when the old and new pairs differ.
 */
#include "app/host/kablo_izle.hpp"

#include <exception>
#include <optional>

#include "ortak/engelleyen.hpp"

namespace app {

ortak::Kilitli<ekran::IpadKablo>& ipad_kablo() {
  static ortak::Kilitli<ekran::IpadKablo> deger;
  return deger;
}

asio::awaitable<void> kablo_izle(std::function<void()> bildir, KabloIzlemeAyari ayar) {
  for (;;) {
    std::optional<ekran::IpadKablo> yeni;
    auto yokla = ayar.yokla;  // named and moved in: see engelleyende
    try {
      yeni = co_await ortak::engelleyende(std::move(yokla));
    } catch (const std::exception&) {
    }
    if (yeni) {
      auto eski = ayar.kayit->ile([&](ekran::IpadKablo& k) { return std::exchange(k, *yeni); });
      if (eski != *yeni && bildir) bildir();
    }
    // A probe that threw still waits `aralik` before the next try; the watch ends only when uyu
    // yields true.
    if (co_await ortak::uyu(ayar.aralik, ayar.durdurma)) co_return;
  }
}

}  // namespace app
