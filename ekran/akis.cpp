/*
 * Derives a session's video stream settings from the peer's reported screen, the device's wishes,
 * a quality preset and the host's pixel budget. Each function takes its input by value and returns
 * a changed copy, so they can be chained: the peer's info is adjusted first, then turned into
 * stream settings, over which the session's switches are laid.
 */
#include "ekran/akis.hpp"

#include <algorithm>

namespace ekran {

namespace {
// Rounds down to even by clearing the low bit, e.g. 1199 → 1198; callers pass values no larger
// than an existing 32-bit side.
constexpr std::uint32_t cift(std::uint64_t n) { return static_cast<std::uint32_t>(n & ~std::uint64_t{1}); }

// A rate of 0 (the peer did not say) takes the cap.
constexpr std::uint32_t hz_sinirla(std::uint32_t hz, std::uint32_t en_cok) {
  // For example (120, 60) → 60 and (25, 30) → 25.
  return (hz != 0 && hz < en_cok) ? hz : en_cok;
}
}  // namespace

std::optional<std::uint64_t> piksel_hizi(std::uint32_t genislik, std::uint32_t yukseklik, std::uint32_t hz) {
  std::uint64_t p = std::uint64_t{genislik} * yukseklik;  // cannot overflow: both are 32-bit
  std::uint64_t r;
  if (__builtin_mul_overflow(p, std::uint64_t{hz}, &r)) return std::nullopt;
  return r;
}

TabletBilgisi cihaz_ayarini_uygula(TabletBilgisi bilgi, const CihazAyari& ayar) {
  // A zero width would divide by zero; the handshake never lets one through.
  if (ayar.cozunurluk && bilgi.genislik > 0) {
    // Only the wished width is read. It is kept within 640 and the peer's width, and the height
    // follows the peer's aspect: 1280×800 asked for 1000 gives 800×1000÷1280 = 625 → 624.
    std::uint32_t g = std::min(std::max(ayar.cozunurluk->first, 640u), bilgi.genislik);
    std::uint64_t h = std::uint64_t{bilgi.yukseklik} * g / bilgi.genislik;
    bilgi.genislik = cift(g);
    bilgi.yukseklik = cift(h);
  }
  // The wish caps the peer's rate. A wish of 0 gives 0, which akis_parametreleri then reads as 60.
  if (ayar.hz) bilgi.hz = hz_sinirla(bilgi.hz, *ayar.hz);
  return bilgi;
}

TabletBilgisi kaliteyi_uygula(TabletBilgisi bilgi, Kalite kalite) {
  switch (kalite) {
    case Kalite::EnIyi:
      break;
    case Kalite::Dengeli:
      bilgi.hz = hz_sinirla(bilgi.hz, 60);
      break;
    case Kalite::PilTasarrufu: {
      bilgi.hz = hz_sinirla(bilgi.hz, 30);
      // Both sides scale by 1600 ÷ the longer side, so 2732×2048 becomes 1600×1198.
      std::uint32_t m = std::max(bilgi.genislik, bilgi.yukseklik);
      if (m > 1600) {
        bilgi.genislik = cift(std::uint64_t{bilgi.genislik} * 1600 / m);
        bilgi.yukseklik = cift(std::uint64_t{bilgi.yukseklik} * 1600 / m);
      }
      break;
    }
  }
  return bilgi;
}

std::pair<std::uint8_t, std::uint64_t> akis_payi(std::uint8_t en_cok_akis, std::uint64_t piksel_butcesi,
                                                 std::uint8_t istenen_akis) {
  std::uint8_t s = std::max<std::uint8_t>(en_cok_akis, 1);
  std::uint8_t sayi = std::min(std::max<std::uint8_t>(istenen_akis, 1), s);
  // The budget is split into s equal shares with the remainder dropped, and `sayi` of them are
  // granted: (4, 1001, 3) → 3 × 250 = 750.
  return {sayi, sayi * (piksel_butcesi / s)};
}

EkranAyari akis_parametreleri(const TabletBilgisi& bilgi, std::uint64_t piksel_butcesi, std::uint8_t akis_sayisi) {
  EkranAyari e;
  e.genislik = cift(bilgi.genislik);
  e.yukseklik = cift(bilgi.yukseklik);
  e.hz = bilgi.hz == 0 ? 60 : std::clamp(bilgi.hz, 30u, 120u);

  // Over budget the rate goes down, never the size; a product past 64 bits is over any budget.
  auto asar = [&](std::uint32_t hz) {
    auto r = piksel_hizi(e.genislik, e.yukseklik, hz);
    return !r || *r > piksel_butcesi;
  };
  // Halves the rate when over, and quarters it if half is still over, never going below 30; the
  // quarter is not checked again.
  if (asar(e.hz)) e.hz = std::max(asar(e.hz / 2) ? e.hz / 4 : e.hz / 2, 30u);

  e.codec = std::ranges::find(bilgi.kodekler, Kodek::Hevc) != bilgi.kodekler.end() ? Kodek::Hevc : Kodek::H264;
  // Judged on the even size, so a 1999-wide peer (1998) is not retina.
  e.retina = bilgi.dpi >= 200 && std::max(e.genislik, e.yukseklik) >= 2000;
  e.akis_sayisi = std::min<std::uint8_t>(std::max<std::uint8_t>(akis_sayisi, 1), 8);
  e.kip = bilgi.dokunmatik ? EkranKipi::Dokunmatik : EkranKipi::Genislet;
  e.serit = e.girdi = e.pano = true;
  return e;
}

EkranAyari oturum_ayarini_uygula(EkranAyari ekran, const CihazAyari& ayar) {
  ekran.serit = ayar.serit;
  ekran.girdi = ayar.girdi;
  ekran.pano = ayar.pano;
  if (ekran.kip == EkranKipi::Genislet && ayar.ayna) ekran.kip = EkranKipi::Ayna;
  return ekran;
}

}  // namespace ekran
