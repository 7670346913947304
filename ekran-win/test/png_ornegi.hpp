#pragma once
// PNG files of any colour type and bit depth for tests, beyond the 8-bit RGBA the host writes.
#include <spng.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ekranwin::test {

// A PNG written by spng from rows in the file's own sample layout.
std::vector<std::uint8_t> png_yaz(std::uint32_t g, std::uint32_t y, std::uint8_t tur, std::uint8_t derinlik,
                                  std::vector<std::uint8_t> ham, const spng_trns* trns = nullptr,
                                  const spng_plte* plte = nullptr);

// 16-bit samples as spng takes them (host order).
std::vector<std::uint8_t> u16(std::initializer_list<std::uint16_t> degerler);

}  // namespace ekranwin::test
