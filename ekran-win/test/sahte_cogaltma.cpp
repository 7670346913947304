/*
 * Serves the fake duplication calls from the shared state: frames are popped in order, the cursor
 * shape is copied into the caller's buffer, and each cogalt call hands out a new duplicator over
 * the same state object.
 */
#include "ekran-win/test/sahte_cogaltma.hpp"

#include <algorithm>

namespace ekranwin::test {

ortak::Sonuc<std::optional<CogaltmaKaresi>> SahteCogaltici::kare_al(std::uint32_t bekleme_ms) {
  d_->beklemeler.push_back(bekleme_ms);
  if (d_->alirken) d_->alirken();
  // An empty queue reads as a time-out: success with no frame, not an error.
  if (d_->kareler.empty()) return std::optional<CogaltmaKaresi>{};
  auto k = std::move(d_->kareler.front());
  d_->kareler.pop_front();
  return k;
}

ortak::Sonuc<ImlecSekliBilgisi> SahteCogaltici::imlec_sekli(std::span<std::uint8_t> tampon) {
  // A buffer exactly the size of the shape is accepted; sekil_hatasi forces the same error
  // whatever the size.
  if (d_->sekil_hatasi || tampon.size() < d_->sekil.size()) return ortak::hata("arabellek küçük");
  std::copy(d_->sekil.begin(), d_->sekil.end(), tampon.begin());
  return d_->sekil_bilgisi;
}

ortak::Sonuc<std::vector<EkranBilgisi>> SahteYakalamaSistemi::ekranlar() {
  if (listeleme_hatasi) return ortak::hata(*listeleme_hatasi);
  return liste;
}

ortak::Sonuc<std::unique_ptr<Cogaltici>> SahteYakalamaSistemi::cogalt(const EkranBilgisi& ekran) {
  // The attempt is recorded before the failure check, so failed opens are listed as well.
  acilanlar.push_back(ekran.ad);
  if (cogaltma_hatasi) return ortak::hata(*cogaltma_hatasi);
  return std::unique_ptr<Cogaltici>(std::make_unique<SahteCogaltici>(durum));
}

}  // namespace ekranwin::test
