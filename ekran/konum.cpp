/*
 * Computes the top-left corner of the virtual display beside a primary display at 0,0. Without an
 * offset, a top or bottom display is centred and a left or right one is top-aligned. With an
 * offset, kaydir slides the display along the side while keeping an overlap of at least one pixel.
 */
#include "ekran/konum.hpp"

#include <algorithm>

namespace ekran {

namespace {
// Offset along one side: overlap the primary by m pixels at k = 0 and at k = 1000.
std::int32_t kaydir(std::int32_t k, std::int32_t birincil, std::int32_t sanal) {
  // Example: a left side with a 1080-high primary and an 800-high virtual display gives m = 800 /
  // 6 = 133.
  std::int32_t m = std::max(std::min(birincil, sanal) / 6, 1);
  // The multiply is done in 64 bits so that k × span cannot overflow; continuing the example, k =
  // 1000 gives 1080 + 800 − 266 = 1614.
  std::int64_t yol = static_cast<std::int64_t>(k) * (birincil + sanal - 2 * m) / 1000;
  // k = 0 gives 133 − 800 = −667 and k = 1000 gives 133 + 1614 − 800 = 947, the two ends in the
  // tests.
  return m + static_cast<std::int32_t>(yol) - sanal;
}
}  // namespace

std::pair<std::int32_t, std::int32_t> sanal_ekran_konumu(Yerlesim yer, std::optional<std::uint16_t> kayma,
                                                         std::int32_t vw, std::int32_t vh, std::int32_t pw,
                                                         std::int32_t ph) {
  std::optional<std::int32_t> k;
  // Any offset above 1000, up to 65535, acts as 1000.
  if (kayma) k = std::min<std::int32_t>(*kayma, 1000);
  switch (yer) {
    case Yerlesim::Ust:
    case Yerlesim::Alt: {
      // Default centring: (1920 − 1280) / 2 = 320.
      std::int32_t x = k ? kaydir(*k, pw, vw) : (pw - vw) / 2;
      return {x, yer == Yerlesim::Ust ? -vh : ph};
    }
    case Yerlesim::Sol:
    case Yerlesim::Sag: {
      std::int32_t y = k ? kaydir(*k, ph, vh) : 0;
      return {yer == Yerlesim::Sol ? -vw : pw, y};
    }
  }
  // Reached only for a value outside the four sides.
  return {0, 0};
}

}  // namespace ekran
