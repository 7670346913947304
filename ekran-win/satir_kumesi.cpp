/*
 * Keeps a sorted set of non-touching row ranges. ekle uses binary search to find where a new range
 * lands, merges it with every range it overlaps or touches, and then repeatedly joins the adjacent
 * pair with the smallest gap while there are more than EN_COK_ARALIK ranges. Building a
 * full-height set and merging another set both go through that same ekle.
 */
#include "ekran-win/satir_kumesi.hpp"

#include <algorithm>

namespace ekranwin {

SatirKumesi SatirKumesi::tumu(std::uint32_t yukseklik) {
  SatirKumesi k;
  k.ekle(0, yukseklik);
  return k;
}

void SatirKumesi::ekle(std::uint32_t ust, std::uint32_t alt) {
  if (alt <= ust) return;
  auto yer = std::lower_bound(araliklar_.begin(), araliklar_.end(), ust,
                              [](const SatirAraligi& a, std::uint32_t u) { return a.alt < u; });
  // `yer` is the first range that ends at or after `ust`: every range it can join follows it.
  SatirAraligi yeni{ust, alt};
  auto son = yer;
  // The comparison is <=, so touching ranges merge: [0,5) and [5,8) become [0,8).
  while (son != araliklar_.end() && son->ust <= yeni.alt) {
    yeni.ust = std::min(yeni.ust, son->ust);
    yeni.alt = std::max(yeni.alt, son->alt);
    ++son;
  }
  yer = araliklar_.erase(yer, son);
  araliklar_.insert(yer, yeni);
  while (araliklar_.size() > EN_COK_ARALIK) {
    std::size_t en_yakin = 0;
    // Ties keep the earliest pair, because only a strictly smaller gap replaces it.
    for (std::size_t i = 1; i + 1 < araliklar_.size(); ++i) {
      if (araliklar_[i + 1].ust - araliklar_[i].alt < araliklar_[en_yakin + 1].ust - araliklar_[en_yakin].alt)
        en_yakin = i;
    }
    // The joined range takes in the rows of the gap as well, so no row is ever lost.
    araliklar_[en_yakin].alt = araliklar_[en_yakin + 1].alt;
    araliklar_.erase(araliklar_.begin() + static_cast<std::ptrdiff_t>(en_yakin) + 1);
  }
}

void SatirKumesi::ekle(const SatirKumesi& diger) {
  for (const auto& a : diger.araliklar_) ekle(a.ust, a.alt);
}

std::uint32_t SatirKumesi::satir_sayisi() const {
  std::uint32_t n = 0;
  for (const auto& a : araliklar_) n += a.alt - a.ust;
  return n;
}

}  // namespace ekranwin
