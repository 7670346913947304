#include "ekran/kare_dongusu.hpp"

namespace ekran {

ortak::Sonuc<> kare_dongusu(ortak::Alici<KareKomutu> komutlar, const std::atomic<bool>& dur,
                            KareKaynagi& kaynak, const std::atomic<bool>& tikanik,
                            ortak::Gonderici<KodluPaket> paketler) {
  for (;;) {
    if (dur.load()) return {};
    while (auto komut = komutlar.al_dene()) {
      if (*komut)
        kaynak.bit_hizi_ayarla(**komut);
      else
        kaynak.anahtar_kare_iste();
    }
    auto kare = kaynak.sonraki_kare(KARE_BEKLEME, tikanik.load());
    if (!kare) return std::unexpected(std::move(kare.error()));
    if (!*kare) continue;
    // Blocks while the loop has PAKET_KANALI_KAPASITESI packets waiting; false once it is gone.
    if (!paketler.gonder_bekle(std::move(**kare))) return {};
  }
}

}  // namespace ekran
