#pragma once
// The display outputs of the desktop: listing, the main screen's size, the virtual desktop and
// mode changes.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ortak/hata.hpp"

namespace sistem {

// A rectangle in desktop coordinates; right and bottom are exclusive.
struct Dikdortgen {
  std::int32_t sol = 0, ust = 0, sag = 0, alt = 0;
  bool operator==(const Dikdortgen&) const = default;
};

// One display output as the system describes it.
struct Cikis {
  std::u16string ad;     // device name as reported: up to 32 units, padded with NULs
  Dikdortgen masaustu;   // where it sits; the main screen's top-left corner is 0,0
  std::uint32_t hz = 0;  // refresh rate of the current mode
};

// Which fields of a `Kip` a change applies.
inline constexpr std::uint32_t KIP_KONUM = 0x20;
inline constexpr std::uint32_t KIP_GENISLIK = 0x80000;
inline constexpr std::uint32_t KIP_YUKSEKLIK = 0x100000;
inline constexpr std::uint32_t KIP_HZ = 0x400000;

// A display mode to switch an output to.
struct Kip {
  std::uint32_t alanlar = 0;  // KIP_* bits
  std::int32_t x = 0, y = 0;
  std::uint32_t genislik = 0, yukseklik = 0, hz = 0;
  bool operator==(const Kip&) const = default;
};

// Results of a mode change.
inline constexpr std::int32_t KIP_BASARILI = 0;
inline constexpr std::int32_t KIP_BASARISIZ = -1;       // the system could not carry it out
inline constexpr std::int32_t KIP_GECERSIZ = -2;        // the output does not offer the mode
inline constexpr std::int32_t KIP_HATALI_PARAMETRE = -5;  // no such output, for one

class EkranSistemi {
 public:
  virtual ~EkranSistemi() = default;

  // Every output of every adapter, adapters first, in enumeration order. The error is the system's.
  virtual ortak::Sonuc<std::vector<Cikis>> cikislar() = 0;

  // Width and height of the main screen; 0, 0 when the system cannot tell.
  virtual std::pair<std::int32_t, std::int32_t> birincil_boyut() = 0;

  // The rectangle that holds every output.
  virtual Dikdortgen sanal_masaustu() = 0;

  // Switches the named output for this session only (nothing is stored). Returns KIP_BASARILI or the
  // system's negative refusal code.
  virtual std::int32_t kip_degistir(std::u16string_view ad, const Kip& kip) = 0;
};

}  // namespace sistem
