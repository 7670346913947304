/*
 * Turns the display system's outputs into EkranBilgisi records, dropping trailing NULs from each
 * decoded name and turning rectangles into origin plus size.
 */
#include "ekran-win/ekran_listesi.hpp"

#include "ortak/utf8.hpp"

namespace ekranwin {

ortak::Sonuc<std::vector<EkranBilgisi>> ekranlari_listele(sistem::EkranSistemi& ekranlar) {
  auto cikislar = ekranlar.cikislar();
  if (!cikislar) return ortak::hata(cikislar.error());
  std::vector<EkranBilgisi> r;
  for (auto& c : *cikislar) {
    auto ad = ortak::utf16_oku(c.ad);
    while (!ad.empty() && ad.back() == '\0') ad.pop_back();
    auto& m = c.masaustu;
    // Primary only when the top-left corner is exactly 0,0.
    r.push_back({std::move(ad), m.sol, m.ust, m.sag - m.sol, m.alt - m.ust, m.sol == 0 && m.ust == 0});
  }
  return r;
}

}  // namespace ekranwin
