/*
 * Yanit answers once: its first call moves the sender out. A still-pending Yanit that is
 * overwritten or destroyed answers YANITSIZ_KOMUT itself.
 */
#include "masaustu/komut.hpp"

#include <utility>

namespace masaustu {

Yanit::Yanit(Gonderici g) : g_(std::make_unique<Gonderici>(std::move(g))) {}

Yanit& Yanit::operator=(Yanit&& o) noexcept {
  if (this != &o) {
    if (g_) (*this)(ortak::hata(std::string(YANITSIZ_KOMUT)));
    g_ = std::move(o.g_);
  }
  return *this;
}

Yanit::~Yanit() {
  if (g_) (*this)(ortak::hata(std::string(YANITSIZ_KOMUT)));
}

void Yanit::operator()(ortak::Sonuc<JsonDeger> sonuc) {
  if (!g_) return;
  // g_ is cleared before sending, so verildi_mi turns true and any later call returns early.
  auto g = std::move(g_);
  if (*g) (*g)(std::move(sonuc));
}

void komut_dagit(const KomutIsleyici& isleyici, Cagri cagri) {
  if (isleyici && isleyici(cagri)) return;
  cagri.yanit(ortak::hata(std::string(BILINMEYEN_KOMUT) + ": " + cagri.komut));
}

}  // namespace masaustu
