/*
 * Turns a hex key text into the fixed-size public key, giving none when the digits do not parse or
 * their byte count differs.
 */
#include "app/host/anahtar.hpp"

#include <algorithm>

#include "ortak/onaltilik.hpp"

namespace app {

std::optional<ekran::AcikAnahtar> anahtar_coz(std::string_view metin) {
  auto baytlar = ortak::onaltilik_oku(metin);
  ekran::AcikAnahtar acik;
  if (!baytlar || baytlar->size() != acik.size()) return std::nullopt;
  std::copy(baytlar->begin(), baytlar->end(), acik.begin());
  return acik;
}

}  // namespace app
