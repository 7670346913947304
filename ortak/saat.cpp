/*
 * Implements the real and fake clocks and microsecond Unix time. SahteSaat guards both of its
 * readings with one mutex, and its sleep advances them instead of blocking.
 */
#include "ortak/saat.hpp"

#include <thread>

namespace ortak {

std::uint64_t unix_us(DuvarZamani t) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  // Times before the epoch clamp to 0, since the result is unsigned.
  return us < 0 ? 0 : static_cast<std::uint64_t>(us);
}

void Saat::uyu(std::chrono::nanoseconds sure) const { std::this_thread::sleep_for(sure); }

std::uint64_t Saat::unix_us() const { return ortak::unix_us(duvar()); }
// Integer division drops the remainder, so 1750999µs becomes 1750ms.
std::uint64_t Saat::unix_ms() const { return unix_us() / 1000; }

const SistemSaati& SistemSaati::ortak() {
  // A function-local static is built once, even under concurrent first calls.
  static const SistemSaati saat;
  return saat;
}

SahteSaat::SahteSaat(DuvarZamani baslangic) : duvar_(baslangic) {}

DuvarZamani SahteSaat::duvar() const {
  std::lock_guard k(kilit_);
  return duvar_;
}

MonotonZaman SahteSaat::monoton() const {
  std::lock_guard k(kilit_);
  return monoton_;
}

void SahteSaat::uyu(std::chrono::nanoseconds sure) const {
  std::lock_guard k(kilit_);
  // The cast fits the wall clock's own tick. Both readings move under one lock, so a reader never
  // sees one advanced without the other.
  duvar_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(sure);
  monoton_ += sure;
}

// Advancing is the same as sleeping on this clock.
void SahteSaat::ilerlet(std::chrono::nanoseconds sure) { uyu(sure); }

void SahteSaat::duvar_ayarla(DuvarZamani t) {
  std::lock_guard k(kilit_);
  duvar_ = t;
}

}  // namespace ortak
