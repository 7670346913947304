#pragma once
// Semantic versions (major.minor.patch, an optional pre-release and build part) and their order.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ortak/hata.hpp"

namespace masaustu {

struct AnlamsalSurum {
  std::uint64_t ana = 0, ara = 0, yama = 0;
  std::vector<std::string> on_surum;  // the dot-separated identifiers after "-"; empty for a release
  std::string yapi;                   // after "+"; not part of the order
  bool operator==(const AnlamsalSurum&) const = default;
};

// "1.2.3", "1.2.3-rc.1", "1.2.3+linux": numbers without leading zeros, identifiers of ASCII letters,
// digits and "-". Error: "geçersiz sürüm: {metin}".
ortak::Sonuc<AnlamsalSurum> surum_oku(std::string_view metin);

// Precedence: the three numbers, then a pre-release below its release, then identifier by
// identifier (numbers by value and below words, words in ASCII order, a shorter list first). The
// build part is ignored.
std::strong_ordering surum_karsilastir(const AnlamsalSurum& a, const AnlamsalSurum& b);

}  // namespace masaustu
