#pragma once
// Property-list dictionaries written by hand, byte for byte, for what no plist library writes
// (integers beyond 64 bits, odd forms): each value is given as the message carries it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ekran::usb::test {

using ElleOgeler = std::vector<std::pair<std::string, std::string>>;

// XML with Apple's declaration and document type; each value is its whole element as written
// ("<integer>-1</integer>", "<dict>…</dict>").
std::string xml_sozluk(const ElleOgeler& ogeler);

// Binary; each value is one object in hex, spaces allowed ("14 0000000000000001 0000000000000000").
// Offsets and references are one byte, so the whole list stays under 256 bytes.
std::vector<std::uint8_t> ikili_sozluk(const ElleOgeler& ogeler);

// A binary ASCII string object of fewer than 15 characters, in hex.
std::string ikili_metin(std::string_view s);

}  // namespace ekran::usb::test
