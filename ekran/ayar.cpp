#include "ekran/ayar.hpp"

namespace ekran {

const CihazAyari& Taninan::gecerli_ayar(const std::optional<std::string>& ag) const {
  if (ag) {
    if (auto it = yerler.find(*ag); it != yerler.end()) return it->second;
  }
  return ayar;
}

}  // namespace ekran
