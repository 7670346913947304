/*
 * The test fills Senaryo queues of events and outputs and SahteAygit pops them; with her_girdide
 * set, each input and the stream start append their own outputs and events. Property writes, input
 * times and each input's first luma byte are recorded in the Senaryo. sahte_bulucu offers this
 * device as the only candidate, and each creation makes a new SahteAygit with its own forced-key
 * flag over the shared Senaryo.
 */
#include "ekran-win/test/sahte_kodlayici.hpp"

namespace ekranwin::test {

ortak::Sonuc<std::optional<AygitOlayi>> SahteAygit::olay_al() {
  // An empty queue is success with no event, not an error.
  if (s_->olaylar.empty()) return std::optional<AygitOlayi>{};
  auto o = s_->olaylar.front();
  s_->olaylar.pop_front();
  return o;
}

ortak::Sonuc<void> SahteAygit::girdi_ver(const Nv12Doku& resim, std::int64_t zaman, std::int64_t) {
  // The error is checked before anything is recorded, so a failed input leaves girdiler unchanged
  // and keeps a forced key frame pending.
  if (s_->girdi_hatasi) return ortak::hata(*s_->girdi_hatasi);
  if (s_->girdi_verilirken) s_->girdi_verilirken();
  s_->girdiler.push_back(zaman);
  s_->ilk_lumalar.push_back(resim.y.empty() ? 0 : resim.y[0]);
  for (std::uint32_t i = 0; i < s_->her_girdide; ++i) {
    // Example: her_girdide 2 after AnahtarKareZorla 1 gives outputs {0,0,0,1,0x65,0} marked key
    // and {0,0,0,1,0x41,1}, then events CiktiVar, CiktiVar, GirdiIste.
    const std::uint8_t tur = anahtar_ && i == 0 ? 0x65 : 0x41;
    s_->ciktilar.push_back(ornek({0, 0, 0, 1, tur, static_cast<std::uint8_t>(i)}, anahtar_ && i == 0, zaman));
    s_->olaylar.push_back(std::optional{AygitOlayi::CiktiVar});
  }
  if (s_->her_girdide) s_->olaylar.push_back(std::optional{AygitOlayi::GirdiIste});
  // A forced key frame covers only the next input.
  anahtar_ = false;
  return {};
}

ortak::Sonuc<CiktiSonucu> SahteAygit::cikti_al() {
  // An empty queue gives a default CiktiSonucu.
  if (s_->ciktilar.empty()) return CiktiSonucu{};
  auto c = s_->ciktilar.front();
  s_->ciktilar.pop_front();
  return c;
}

ortak::Sonuc<void> SahteAygit::cikti_turunu_yenile() {
  ++s_->tur_yenileme;
  return {};
}

bool SahteAygit::ozellik_yaz(KodekOzelligi o, std::uint32_t d) {
  s_->ozellikler.emplace_back(o, d);
  if (o == KodekOzelligi::AnahtarKareZorla) anahtar_ = d != 0;
  // Only BKareSayisi is refused, so the caller has to carry on past a refused property.
  return o != KodekOzelligi::BKareSayisi;  // one refusal, which must not matter
}

ortak::Sonuc<void> SahteAygit::akisi_baslat() {
  if (s_->baslatma_hatasi) return ortak::hata(*s_->baslatma_hatasi);
  s_->basladi = true;
  // In the self-running mode the first input request comes from the stream start.
  if (s_->her_girdide) s_->olaylar.push_back(std::optional{AygitOlayi::GirdiIste});
  return {};
}

std::optional<std::vector<std::uint8_t>> SahteAygit::sira_basligi() {
  ++s_->baslik_okuma;
  return s_->baslik;
}

CiktiSonucu ornek(std::vector<std::uint8_t> veri, bool anahtar, std::optional<std::int64_t> zaman) {
  CiktiSonucu c;
  c.tur = CiktiSonucu::Ornek;
  c.ornek = {std::move(veri), zaman, anahtar};
  return c;
}

KodlayiciBulucu sahte_bulucu(std::shared_ptr<Senaryo> s, std::string ad) {
  return [s = std::move(s), ad = std::move(ad)](bool) {
    return std::vector<KodlayiciAdayi>{{ad, [s](const KodlayiciTurleri& t) {
                                          // The requested bit rate is logged as if it had been
                                          // written as a property, so tests read it alongside the
                                          // other ozellikler entries.
                                          s->ozellikler.emplace_back(KodekOzelligi::OrtalamaBitHizi, t.bit_s);
                                          return ortak::Sonuc<std::unique_ptr<KodlayiciAygiti>>(
                                              std::make_unique<SahteAygit>(s));
                                        }}};
  };
}

}  // namespace ekranwin::test
