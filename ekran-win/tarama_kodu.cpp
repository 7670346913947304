/*
 * Maps a set-1 scan code to a Linux key code. Basic codes map to themselves within one range that
 * has two excluded codes. Extended codes are looked up in a fixed table by linear search. Any
 * other code gives no key.
 */
#include "ekran-win/tarama_kodu.hpp"

#include <array>
#include <utility>

namespace ekranwin {

std::optional<std::uint16_t> tarama_kodundan_tus(std::uint16_t tarama, bool genis) {
  if (!genis) {
    // Linux numbers the keys of the basic set as their set-1 codes.
    if (tarama >= 0x01 && tarama <= 0x58 && tarama != 0x54 && tarama != 0x55) return tarama;
    return std::nullopt;
  }
  static constexpr std::array<std::pair<std::uint8_t, std::uint16_t>, 28> E0{{
      {0x10, 165}, {0x19, 163}, {0x1C, 96},  {0x1D, 97},  {0x20, 113}, {0x22, 164}, {0x24, 166},
      {0x2E, 114}, {0x30, 115}, {0x35, 98},  {0x37, 99},  {0x38, 100}, {0x46, 119}, {0x47, 102},
      {0x48, 103}, {0x49, 104}, {0x4B, 105}, {0x4D, 106}, {0x4F, 107}, {0x50, 108}, {0x51, 109},
      {0x52, 110}, {0x53, 111}, {0x5B, 125}, {0x5C, 126}, {0x5D, 127}, {0x5E, 116}, {0x5F, 142},
  }};
  // A code missing from the table gives no key.
  for (auto [k, t] : E0)
    if (k == tarama) return t;
  return std::nullopt;
}

}  // namespace ekranwin
