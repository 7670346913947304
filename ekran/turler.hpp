#pragma once
// The vocabulary shared by the wire, the records and the pages. The order of the variants is their
// index on the wire and their declaration order in JSON; never reorder.
#include <array>
#include <cstdint>

namespace ekran {

enum class Kodek : std::uint8_t { Hevc, H264 };
enum class CihazTuru : std::uint8_t { Diger, Windows, Android, Mac, Ios, Harmony };
enum class EkranKipi : std::uint8_t { Genislet, Ayna, Dokunmatik };
enum class Yerlesim : std::uint8_t { Sol, Sag, Ust, Alt };
enum class Kalite : std::uint8_t { PilTasarrufu, Dengeli, EnIyi };
enum class Itme : std::uint8_t { Hafif, Orta, Guclu };

// A device's (or this PC's) Ed25519 public key.
using AcikAnahtar = std::array<std::uint8_t, 32>;

}  // namespace ekran
