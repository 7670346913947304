/*
 * Tracks packet and acknowledgement counts for a session and turns them, at each timer tick, into
 * congestion, bitrate and frame-rate figures. tik passes the controller two things: the
 * unacknowledged count, and whether any packet went out since the previous tik. It recomputes
 * frames per second once at least a second has passed. pil moves the controller's ceiling only
 * when the saving state flips.
 */
#include "ekran/dongu_durumu.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ekran {

DonguDurumu::DonguDurumu(const EkranAyari& ekran, const CihazAyari& ayar, HizSinirlari sinirlar,
                         ortak::MonotonZaman simdi)
    : hz_(ekran.hz),
      pil_tasarrufu_(ayar.pil_tasarrufu),
      en_cok_(sinirlar.en_cok),
      hiz_(HizDenetci::yeni(sinirlar.baslangic, HIZ_TABANI, sinirlar.en_cok, simdi)),
      olcum_zamani_(simdi) {}

void DonguDurumu::onaylandi(std::uint32_t sira) { onaylanan_ = std::max(onaylanan_, sira); }

// Saturates at 0 instead of wrapping when acknowledgements run ahead of what was sent.
std::uint32_t DonguDurumu::bekleyen() const { return gonderilen_ > onaylanan_ ? gonderilen_ - onaylanan_ : 0; }

bool DonguDurumu::tikanik() const { return bekleyen() > std::max(8u, hz_ / 4); }

DonguDurumu::Tik DonguDurumu::tik(ortak::MonotonZaman simdi) {
  Tik t;
  t.ucusta = bekleyen();
  t.tikanik = tikanik();
  bool kare_gitti = gonderilen_ != son_adim_gonderilen_;
  son_adim_gonderilen_ = gonderilen_;
  if (auto adim = hiz_.adim(t.ucusta, hz_, kare_gitti, simdi); adim.degisti) t.yeni_hiz = adim.hiz;

  auto gecen = simdi - olcum_zamani_;
  // Between measurements kare_sn_ keeps its last value; for example 75 packets over 1.25 s gives
  // round(60.0) = 60.
  if (gecen >= std::chrono::seconds{1}) {
    float sn = std::chrono::duration<float>(gecen).count();
    float oran = std::round(static_cast<float>(gonderilen_ - olcum_gonderilen_) / sn);
    kare_sn_ = oran >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(std::max(oran, 0.0f));
    olcum_zamani_ = simdi;
    olcum_gonderilen_ = gonderilen_;
  }
  t.kbit = hiz_.guncel();
  t.kare_sn = kare_sn_;
  return t;
}

DonguDurumu::PilSonucu DonguDurumu::pil(const mesaj::Pil& pil) {
  bool tasarruf = pil_tasarrufu_gecerli(pil, pil_tasarrufu_);
  std::optional<std::uint32_t> yeni_hiz;
  if (tasarruf != tasarruf_) {
    tasarruf_ = tasarruf;
    if (hiz_.ust_siniri_ayarla(pil_tavani(en_cok_, tasarruf_))) yeni_hiz = hiz_.guncel();
  }
  return {yeni_hiz, tasarruf_};
}

}  // namespace ekran
