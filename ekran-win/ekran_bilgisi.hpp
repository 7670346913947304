#pragma once
// One display output as the display system reports it.
#include <cstdint>
#include <string>

namespace ekranwin {

struct EkranBilgisi {
  std::string ad;
  std::int32_t x = 0, y = 0;                  // desktop position of the top-left corner
  std::int32_t genislik = 0, yukseklik = 0;
  bool birincil = false;                      // the output whose top-left corner is the desktop origin
  bool operator==(const EkranBilgisi&) const = default;
};

}  // namespace ekranwin
