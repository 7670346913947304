#pragma once
// Device key texts as the pages and the host's rows carry them.
#include <optional>
#include <string_view>

#include "ekran/turler.hpp"

namespace app {

// The 32 bytes of a key text of hexadecimal digits in either case; none for anything else.
std::optional<ekran::AcikAnahtar> anahtar_coz(std::string_view metin);

}  // namespace app
