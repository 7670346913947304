#pragma once
// Where the virtual display sits beside the primary display (at 0,0).
#include <cstdint>
#include <optional>
#include <utility>

#include "ekran/turler.hpp"

namespace ekran {

// Top-left corner of the virtual display of size vw×vh next to the primary pw×ph on side `yer`;
// `kayma` (thousandths along the side, above 1000 acting as 1000) or none for the default position.
std::pair<std::int32_t, std::int32_t> sanal_ekran_konumu(Yerlesim yer, std::optional<std::uint16_t> kayma,
                                                         std::int32_t vw, std::int32_t vh, std::int32_t pw,
                                                         std::int32_t ph);

}  // namespace ekran
