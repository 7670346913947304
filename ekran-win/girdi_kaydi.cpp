#include "ekran-win/girdi_kaydi.hpp"

#include <algorithm>

namespace ekranwin {

SanalMasaustu GirdiKaydi::sanal_masaustu() {
  if (!ekranlar_) return masaustu_;
  const sistem::Dikdortgen d = ekranlar_->sanal_masaustu();
  return {d.sol, d.ust, d.sag - d.sol, d.alt - d.ust};
}

std::optional<EkranBilgisi> GirdiKaydi::ekran(const std::string& ad) {
  if (!ekranlar_) return std::nullopt;
  auto liste = ekranlari_listele(*ekranlar_);
  if (!liste) return std::nullopt;
  auto e = std::ranges::find(*liste, ad, &EkranBilgisi::ad);
  if (e == liste->end()) return std::nullopt;
  return *e;
}

}  // namespace ekranwin
