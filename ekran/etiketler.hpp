#pragma once
// Fixed protocol texts; a peer must use exactly the same bytes.
#include <string_view>

namespace ekran {

inline constexpr std::string_view ALPN = "ombry-dizoved/1";
inline constexpr std::string_view IMZA_ONEKI = "ombry-dizoved/imza/";  // 19 bytes
inline constexpr std::string_view KOD_ONEKI = "ombry-dizoved/kod/";    // 18 bytes
inline constexpr std::string_view KANAL_ETIKETI = "ombry-dizoved/bag";  // 17 bytes, TLS exporter label

static_assert(IMZA_ONEKI.size() == 19 && KOD_ONEKI.size() == 18 && KANAL_ETIKETI.size() == 17);

}  // namespace ekran
