#pragma once
// The input facilities below the injector: synthetic mouse and keyboard events with their flag
// values, the virtual desktop, and a synthetic pen device. Back ends: an X display through XTest
// (girdi_x11) and a recorder (girdi_kaydi) where there is no display.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ekran-win/ekran_listesi.hpp"

namespace ekranwin {

// Mouse event flags.
inline constexpr std::uint32_t FARE_HAREKET = 0x1;
inline constexpr std::uint32_t FARE_SOL_BAS = 0x2;
inline constexpr std::uint32_t FARE_SOL_BIRAK = 0x4;
inline constexpr std::uint32_t FARE_SAG_BAS = 0x8;
inline constexpr std::uint32_t FARE_SAG_BIRAK = 0x10;
inline constexpr std::uint32_t FARE_ORTA_BAS = 0x20;
inline constexpr std::uint32_t FARE_ORTA_BIRAK = 0x40;
inline constexpr std::uint32_t FARE_TEKERLEK = 0x800;
inline constexpr std::uint32_t FARE_YATAY_TEKERLEK = 0x1000;
inline constexpr std::uint32_t FARE_SANAL_MASAUSTU = 0x4000;
inline constexpr std::uint32_t FARE_MUTLAK = 0x8000;
inline constexpr std::uint32_t TEKERLEK_ADIMI = 120;  // one notch

// Keyboard event flags.
inline constexpr std::uint32_t TUS_GENIS = 0x1;
inline constexpr std::uint32_t TUS_BIRAK = 0x2;
inline constexpr std::uint32_t TUS_TARAMA = 0x8;

// Pen pointer flags, button changes and the mask of the values a sample carries.
inline constexpr std::uint32_t KALEM_YENI = 0x1;
inline constexpr std::uint32_t KALEM_MENZILDE = 0x2;
inline constexpr std::uint32_t KALEM_TEMASTA = 0x4;
inline constexpr std::uint32_t KALEM_BAS = 0x10000;
inline constexpr std::uint32_t KALEM_GUNCELLE = 0x20000;
inline constexpr std::uint32_t KALEM_KALK = 0x40000;
inline constexpr std::uint32_t DUGME_DEGISMEZ = 0, ILK_DUGME_BAS = 1, ILK_DUGME_BIRAK = 2;
inline constexpr std::uint32_t KALEM_MASKESI = 0xD;  // pressure, tilt x, tilt y

struct FareGirdisi {
  std::int32_t dx = 0, dy = 0;
  std::int32_t veri = 0;  // wheel distance, signed
  std::uint32_t bayraklar = 0;
  bool operator==(const FareGirdisi&) const = default;
};

struct KlavyeGirdisi {
  std::uint16_t tarama = 0;  // set-1 scan code
  std::uint32_t bayraklar = 0;
  bool operator==(const KlavyeGirdisi&) const = default;
};

struct KalemOrnegi {
  std::uint32_t bayraklar = 0;
  std::int32_t x = 0, y = 0;  // desktop pixels
  std::uint32_t dugme = DUGME_DEGISMEZ;
  std::uint32_t maske = KALEM_MASKESI;
  std::uint32_t basinc = 0;   // 0 to 1024
  std::int32_t egim_x = 0, egim_y = 0;  // degrees
  bool operator==(const KalemOrnegi&) const = default;
};

struct SanalMasaustu {
  std::int32_t x = 0, y = 0, genislik = 0, yukseklik = 0;
};

// Used by the session task that owns the injector.
class GirdiAygiti {
 public:
  virtual ~GirdiAygiti() = default;
  // The desktop as it is now: asked at every pointer event, so a screen resized during a session
  // still maps right.
  virtual SanalMasaustu sanal_masaustu() = 0;
  // Where the named output is now; none when this device cannot tell.
  virtual std::optional<EkranBilgisi> ekran(const std::string& ad) = 0;
  // Results are not reported: a lost event is simply lost.
  virtual void fare_gonder(std::span<const FareGirdisi> girdiler) = 0;
  virtual void klavye_gonder(const KlavyeGirdisi& girdi) = 0;
  // The synthetic pen: false when the device cannot be made or the sample is refused.
  virtual bool kalem_aygiti_olustur() = 0;
  virtual bool kalem_gonder(const KalemOrnegi& ornek) = 0;
  virtual void kalem_aygiti_birak() = 0;
};

}  // namespace ekranwin
