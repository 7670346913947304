/*
 * Converts between bytes and hex text, two digits per byte.
 */
#include "ortak/onaltilik.hpp"

namespace ortak {

namespace {
// Returns -1 for anything that is not a hex digit, which the reader treats as a failure.
int rakam(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string onaltilik_yaz(std::span<const std::uint8_t> baytlar) {
  static constexpr char rakamlar[] = "0123456789abcdef";
  std::string s;
  s.reserve(baytlar.size() * 2);
  for (auto b : baytlar) {
    // The high nibble comes first, so 0xAB writes "a" then "b".
    s.push_back(rakamlar[b >> 4]);
    s.push_back(rakamlar[b & 0xF]);
  }
  return s;
}

std::optional<std::vector<std::uint8_t>> onaltilik_oku(std::string_view metin) {
  // Rejecting an odd length first keeps metin[i + 1] in range.
  if (metin.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> b;
  b.reserve(metin.size() / 2);
  for (std::size_t i = 0; i < metin.size(); i += 2) {
    int h = rakam(metin[i]), l = rakam(metin[i + 1]);
    if (h < 0 || l < 0) return std::nullopt;
    // For "7f", h = 7 and l = 15, giving 0x7f.
    b.push_back(static_cast<std::uint8_t>(h << 4 | l));
  }
  return b;
}

}  // namespace ortak
