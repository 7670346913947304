#pragma once
// Set-1 keyboard scan codes as Linux input key codes (an X server's key code is that plus 8).
#include <cstdint>
#include <optional>

namespace ekranwin {

// None for a code with no key.
std::optional<std::uint16_t> tarama_kodundan_tus(std::uint16_t tarama, bool genis);

}  // namespace ekranwin
