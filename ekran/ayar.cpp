/*
 * Returns the settings a known device uses: its stored profile for the given network, else the
 * base ones.
 */
#include "ekran/ayar.hpp"

#include <utility>

namespace ekran {

const CihazAyari& Taninan::gecerli_ayar(const std::optional<std::string>& ag) const {
  if (ag) {
    if (auto it = yerler.find(*ag); it != yerler.end()) return it->second;
  }
  return ayar;
}

CihazAyari& Taninan::gecerli_ayar(const std::optional<std::string>& ag) {
  // Reuses the const lookup; the cast only removes the const that the call added.
  return const_cast<CihazAyari&>(std::as_const(*this).gecerli_ayar(ag));
}

}  // namespace ekran
