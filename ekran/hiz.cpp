/*
 * Derives a session's bitrate bounds from the stream's pixel rate and quality preset, and steps
 * the per-session controller that cuts the rate under backlog and raises it after calm.
 * hiz_sinirlari gives the ceiling and start rate passed to HizDenetci::yeni. adim is then called
 * on each tick with the peer's unacknowledged count. ust_siniri_ayarla and the battery helpers
 * narrow the ceiling without touching the controller's change timer.
 */
#include "ekran/hiz.hpp"

#include <algorithm>
#include <cassert>
#include <limits>

#include "ekran/akis.hpp"

namespace ekran {

using namespace std::chrono_literals;

namespace {

// EnIyi adds no ceiling of its own, so only the host's en_cok_kbit limits it.
constexpr std::uint32_t kalite_tavani(Kalite k) {
  switch (k) {
    case Kalite::PilTasarrufu: return 8000;
    case Kalite::Dengeli: return 25000;
    case Kalite::EnIyi: break;
  }
  return std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

HizSinirlari hiz_sinirlari(const EkranAyari& ekran, Kalite kalite, std::uint32_t en_cok_kbit) {
  // The preset caps the host ceiling, but the floor wins: a host ceiling of 1000 still yields
  // en_cok 2000.
  std::uint32_t en_cok = std::max(std::min(en_cok_kbit, kalite_tavani(kalite)), HIZ_TABANI);
  std::uint64_t kbit =
      piksel_hizi(ekran.genislik, ekran.yukseklik, ekran.hz).value_or(std::numeric_limits<std::uint64_t>::max()) >> 14;
  return {en_cok, static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kbit, HIZ_TABANI, en_cok))};
}

HizDenetci HizDenetci::yeni(std::uint32_t baslangic, std::uint32_t en_az, std::uint32_t en_cok,
                            ortak::MonotonZaman simdi) {
  assert(en_az <= en_cok);
  HizDenetci d;
  d.en_az_ = en_az;
  d.en_cok_ = en_cok;
  d.guncel_ = std::clamp(baslangic, en_az, en_cok);
  d.son_degisim_ = simdi;
  return d;
}

HizAdimi HizDenetci::adim(std::uint32_t yolda, std::uint32_t hz, bool kare_gitti, ortak::MonotonZaman simdi) {
  const HizAdimi degismedi{false, guncel_};
  // The backlog threshold is an eighth of the frame rate, but never under 4 packets. At 30 Hz more
  // than 4 unacknowledged packets counts as congestion, and at 120 Hz more than 15.
  bool tikali = yolda > std::max(hz / 8, 4u);
  std::uint32_t carpan;
  if (tikali) {
    // Congestion is checked before kare_gitti, so a lagging peer loses rate even on a step with no
    // frames, and any calm period is dropped.
    sakin_baslangic_.reset();
    if (simdi - son_degisim_ < 500ms) return degismedi;  // also when the clock reads earlier
    carpan = 85;
  } else if (!kare_gitti) {
    // Idle ticks say nothing about the link: the calm period starts over.
    sakin_baslangic_.reset();
    return degismedi;
  } else {
    if (!sakin_baslangic_) sakin_baslangic_ = simdi;
    if (simdi - *sakin_baslangic_ < 2s) return degismedi;
    // The calm period restarts even when the rate is already at the ceiling, so a newly raised
    // ceiling still waits a full 2 s.
    sakin_baslangic_ = simdi;
    carpan = 108;
  }
  // 64-bit arithmetic keeps guncel_ × 108 from overflowing. 10000 becomes 8500 or 10800, and 2100
  // × 0.85 = 1785 is held at en_az_.
  auto yeni = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(std::uint64_t{guncel_} * carpan / 100, en_az_, en_cok_));
  // An unchanged rate leaves son_degisim_ alone, so at the floor the 0.5 s wait keeps counting
  // from the last real change.
  if (yeni == guncel_) return degismedi;
  guncel_ = yeni;
  son_degisim_ = simdi;
  return {true, yeni};
}

bool HizDenetci::ust_siniri_ayarla(std::uint32_t en_cok) {
  // son_degisim_ is not touched, so a lowered ceiling does not delay the next cut; raising the
  // ceiling leaves guncel_ where it is.
  en_cok_ = std::max(en_cok, en_az_);
  if (guncel_ <= en_cok_) return false;
  guncel_ = en_cok_;
  return true;
}

bool pil_tasarrufu_gecerli(const mesaj::Pil& pil, bool pil_tasarrufu) {
  // yuzde < 21 means 20 % and below count as low.
  return !pil.sarj && pil_tasarrufu && pil.yuzde < 21;
}

std::uint32_t pil_tavani(std::uint32_t oturum_en_cok, bool tasarrufta) {
  return tasarrufta ? std::min(oturum_en_cok, PIL_TAVANI) : oturum_en_cok;
}

}  // namespace ekran
