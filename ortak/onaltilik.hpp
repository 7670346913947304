#pragma once
// Hexadecimal text for device keys and the identity seed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ortak {

// Lower-case digits, first byte first, high half first.
std::string onaltilik_yaz(std::span<const std::uint8_t> baytlar);

// Two digits a byte, either case; none for an odd count or a non-digit.
std::optional<std::vector<std::uint8_t>> onaltilik_oku(std::string_view metin);

}  // namespace ortak
