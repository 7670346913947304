/*
 * Replaces all non-overlapping matches, scanning left to right.
 */
#include "ortak/metin.hpp"

namespace ortak {

std::string hepsini_degistir(std::string metin, std::string_view ne, std::string_view ile) {
  // An empty pattern is found at every position; with an empty replacement the loop would never
  // advance.
  if (ne.empty()) return metin;
  // p skips past the inserted text. For "aaaa" with "aa"→"a", the string becomes "aaa", then "aa",
  // and the search then fails.
  for (std::size_t p = 0; (p = metin.find(ne, p)) != std::string::npos; p += ile.size()) metin.replace(p, ne.size(), ile);
  return metin;
}

}  // namespace ortak
