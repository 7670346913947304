/*
 * Pure helpers that turn a window's requested state into X terms: `x_yerlesimi` scales logical
 * sizes to physical pixels, and `motif_ipuclari` and `boyut_ipuclari` merge the window's rules
 * into the browser's existing hint arrays. `yeni_pencere_konumu` picks a first position that
 * avoids earlier windows, and `uygulama_adi` derives a window name from an address. None of them
 * keeps state, so they can be called in any order.
 */
#include "masaustu/x_yerlesim.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace masaustu {

namespace {

// How far a new window moves on from one the program placed earlier at the same spot.
constexpr std::int32_t BASAMAK = 32;

// Rounds to the nearest pixel and clamps to 1..32767, so a zero or huge scaled size never reaches
// the server.
std::uint32_t piksel(double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 1L, 32767L)); }

}  // namespace

XYerlesim x_yerlesimi(const PencereDurumu& d) {
  // A scale of zero or below counts as 1; at 1.25 a width of 800 becomes 1000.
  const double s = d.olcek > 0 ? d.olcek : 1.0;
  XYerlesim y;
  y.boyut = {piksel(d.boyut.genislik * s), piksel(d.boyut.yukseklik * s)};
  y.konum = d.konum;
  y.cercevesiz = d.ayar.cercevesiz;
  y.hep_ustte = d.ayar.hep_ustte;
  y.gorev_cubugunda = d.ayar.gorev_cubugunda;
  y.gorunur = d.gorunur;
  if (d.ayar.en_az) y.en_az = FizikselBoyut{piksel(d.ayar.en_az->genislik * s), piksel(d.ayar.en_az->yukseklik * s)};
  y.boyutlanir = d.ayar.boyutlanir;
  y.kucultulur = d.ayar.kucultulur;
  y.buyutulur = d.ayar.buyutulur;
  return y;
}

std::array<std::uint32_t, 5> motif_ipuclari(std::span<const std::uint32_t> mevcut, const XYerlesim& y) {
  std::array<std::uint32_t, 5> h{};
  std::copy_n(mevcut.begin(), std::min(mevcut.size(), h.size()), h.begin());
  // When every action is allowed, the browser's own function bits stay untouched; otherwise the
  // list is rebuilt, with move and close always kept.
  if (!y.boyutlanir || !y.kucultulur || !y.buyutulur) {
    h[0] |= MOTIF_ISLEVLER;
    h[1] = ISLEV_TASI | ISLEV_KAPAT | (y.boyutlanir ? ISLEV_BOYUT : 0) | (y.kucultulur ? ISLEV_KUCULT : 0) |
           (y.buyutulur ? ISLEV_BUYUT : 0);
  }
  if (y.cercevesiz) {
    h[0] |= MOTIF_SUSLEMELER;
    h[2] = 0;
  }
  return h;
}

std::array<std::uint32_t, 18> boyut_ipuclari(std::span<const std::uint32_t> mevcut, const XYerlesim& y) {
  std::array<std::uint32_t, 18> h{};
  std::copy_n(mevcut.begin(), std::min(mevcut.size(), h.size()), h.begin());
  auto en_az = [&](FizikselBoyut b) {
    h[0] |= IPUCU_EN_AZ;
    h[5] = b.genislik;
    h[6] = b.yukseklik;
  };
  // A window that cannot be resized gets its size as both minimum and maximum, and any `en_az` is
  // ignored.
  if (!y.boyutlanir) {
    en_az(y.boyut);
    h[0] |= IPUCU_EN_COK;
    h[7] = y.boyut.genislik;
    h[8] = y.boyut.yukseklik;
  } else if (y.en_az) {
    en_az(*y.en_az);
  }
  return h;
}

FizikselKonum yeni_pencere_konumu(FizikselBoyut boyut, std::optional<FizikselKonum> imlec,
                                  const std::vector<Monitor>& monitorler, FizikselDikdortgen ekran,
                                  const std::vector<FizikselKonum>& oncekiler) {
  FizikselDikdortgen alan = ekran;
  if (!monitorler.empty()) alan = monitorler.front().calisma_alani;
  // When the pointer falls inside several monitors, the last match wins.
  if (imlec)
    for (auto& m : monitorler)
      if (m.alan.icerir(imlec->x, imlec->y)) alan = m.calisma_alani;
  auto ortala = [](std::int32_t bas, std::uint32_t alan_boyu, std::uint32_t boy) {
    // A window wider than the area starts at the area's edge instead of a negative offset.
    return bas + (boy < alan_boyu ? static_cast<std::int32_t>((alan_boyu - boy) / 2) : 0);
  };
  FizikselKonum k{ortala(alan.x, alan.genislik, boyut.genislik), ortala(alan.y, alan.yukseklik, boyut.yukseklik)};
  auto dolu = [&](FizikselKonum p) {
    return std::any_of(oncekiler.begin(), oncekiler.end(), [&](FizikselKonum o) {
      return std::abs(o.x - p.x) < BASAMAK / 2 && std::abs(o.y - p.y) < BASAMAK / 2;
    });
  };
  // Not past the work area's far edges: from there, back to its corner.
  const std::int64_t sag = std::int64_t(alan.x) + alan.genislik - boyut.genislik;
  const std::int64_t alt = std::int64_t(alan.y) + alan.yukseklik - boyut.yukseklik;
  // Moves at most 16 times; a window within 16 pixels on both axes of an earlier one counts as
  // occupying the spot.
  for (int adim = 0; adim < 16 && dolu(k); ++adim) {
    k.x += BASAMAK;
    k.y += BASAMAK;
    // Off the far edge, it restarts near the corner, 0 to 96 pixels in, by the step number modulo
    // 4.
    if (k.x > sag || k.y > alt) k = {alan.x + BASAMAK * (adim % 4), alan.y + BASAMAK * (adim % 4)};
  }
  return k;
}

std::string uygulama_adi(std::string_view adres) {
  auto sema = adres.find("://");
  if (sema != std::string_view::npos) adres.remove_prefix(sema + 3);
  adres = adres.substr(0, adres.find_first_of("?#"));
  auto bolu = std::min(adres.find('/'), adres.size());
  auto yetki = adres.substr(0, bolu);
  auto ana = yetki.substr(0, yetki.find(':'));  // the port is not part of it
  // Continuing the example, this joins to "app.local_/a/b/", which becomes "app.local__a_b" once
  // slashes turn into underscores and the edges are trimmed.
  std::string ad = std::string(ana) + "_" + std::string(adres.substr(bolu));
  std::replace(ad.begin(), ad.end(), '/', '_');
  auto bas = ad.find_first_not_of('_');
  // An address that leaves only underscores yields an empty name.
  if (bas == std::string::npos) return "";
  return ad.substr(bas, ad.find_last_not_of('_') - bas + 1);
}

}  // namespace masaustu
