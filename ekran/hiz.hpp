#pragma once
// The video bitrate of a session (kbit/s): its bounds and start value, the controller that moves it
// with the peer's backlog, and the battery rule that lowers its ceiling.
#include <cstdint>
#include <optional>

#include "ekran/mesaj.hpp"
#include "ortak/saat.hpp"

namespace ekran {

inline constexpr std::uint32_t HIZ_TABANI = 2000;  // the controller's lower bound and the least start rate
inline constexpr std::uint32_t PIL_TAVANI = 8000;  // ceiling while battery saving is in force

struct HizSinirlari {
  std::uint32_t en_cok = 0;
  std::uint32_t baslangic = 0;  // also the rate the frame source is built with
  bool operator==(const HizSinirlari&) const = default;
};

// Bounds and start rate for the final stream parameters and the device's quality preset; `en_cok_kbit`
// is the host's ceiling. The start rate is the pixel rate ÷ 16384, within HIZ_TABANI..en_cok
// (a pixel rate past 64 bits counts as the largest).
HizSinirlari hiz_sinirlari(const EkranAyari& ekran, Kalite kalite, std::uint32_t en_cok_kbit);

struct HizAdimi {
  bool degisti = false;
  std::uint32_t hiz = 0;
  bool operator==(const HizAdimi&) const = default;
};

// One session's bitrate controller: −15 % at most every 0.5 s while the peer lags behind, +8 % every
// 2 s of calm while frames flow. Owned by the session loop, stepped every 250 ms, never shared.
// Keeps en_az ≤ guncel ≤ en_cok. Allocates nothing.
class HizDenetci {
 public:
  // en_az ≤ en_cok is required.
  static HizDenetci yeni(std::uint32_t baslangic, std::uint32_t en_az, std::uint32_t en_cok, ortak::MonotonZaman simdi);

  // `yolda`: packets the peer has not acknowledged; `hz`: the stream's frame rate; `kare_gitti`: frames were
  // sent since the last step.
  HizAdimi adim(std::uint32_t yolda, std::uint32_t hz, bool kare_gitti, ortak::MonotonZaman simdi);

  // A new ceiling (at least en_az); true when the current rate had to come down to it.
  bool ust_siniri_ayarla(std::uint32_t en_cok);

  std::uint32_t guncel() const { return guncel_; }
  std::uint32_t en_az() const { return en_az_; }
  std::uint32_t en_cok() const { return en_cok_; }

 private:
  HizDenetci() = default;
  ortak::MonotonZaman son_degisim_{};
  std::optional<ortak::MonotonZaman> sakin_baslangic_;
  std::uint32_t guncel_ = 0;
  std::uint32_t en_az_ = 0;
  std::uint32_t en_cok_ = 0;
};

// Battery saving is in force while the peer runs on battery below 21 % and the device's `pil_tasarrufu`
// is on. The session starts outside it.
bool pil_tasarrufu_gecerli(const mesaj::Pil& pil, bool pil_tasarrufu);

// The controller's ceiling in either battery state; the session applies it with `ust_siniri_ayarla` only
// when the state changes, and sends the rate on when that lowered it.
std::uint32_t pil_tavani(std::uint32_t oturum_en_cok, bool tasarrufta);

}  // namespace ekran
