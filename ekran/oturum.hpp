#pragma once
// The running session after the handshake's acceptance: video from the frame thread to the peer,
// one stream per packet; the peer's control messages; clipboard items and files both ways;
// measurements and battery state to the host. Ends when the peer leaves, its message stream ends,
// the frame source stops or the connection fails.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ekran/hiz.hpp"
#include "ekran/kaynak.hpp"
#include "ekran/oturum_ortami.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/hata.hpp"

namespace ekran {

inline constexpr std::size_t MESAJ_KANALI_KAPASITESI = 16;
// Video bytes handed to the transport and not yet written out, per connection; a packet beyond
// this is dropped like a failed video stream. The role of the send window of the connection.
inline constexpr std::size_t BEKLEYEN_VIDEO_SINIRI = 10'000'000;

// What the handshake hands on.
struct DonguBaslangici {
  tasima::BaglantiPtr baglanti;
  std::unique_ptr<tasima::GonderAkisi> gonder;  // control stream, the loop is its only writer
  std::shared_ptr<tasima::AlAkisi> al;          // control stream, read by the reader task
  AcikAnahtar acik{};
  EkranAyari ekran;
  CihazAyari ayar;
  HizSinirlari sinirlar;
  KaynakCifti cift;
  std::shared_ptr<const void> kaynak_sahibi;  // what the source may point into (its factory)
};

// Runs until the session ends: success when the peer left or its message stream ended, else the
// reason. Returns without waiting for the frame thread, which may still be encoding a picture: the
// thread and the frame source go to the context's KaynakBirakici, which joins the one and then
// releases the other off the session's path. Video and file tasks already started run on until
// their streams finish or fail.
tasima::awaitable<ortak::Sonuc<>> oturum_dongusu(const OturumOrtami& ortam, DonguBaslangici b);

// Forwards how the connection ended once it has; a task that lives as long as the connection.
tasima::awaitable<void> kapanis_bekcisi(tasima::BaglantiPtr baglanti, ortak::Gonderici<tasima::KapanisBilgisi> kapanis);

// One video packet on a stream of its own: the KareBasligi frame, then the bytes raw. Failures are
// silent: that packet is lost.
tasima::awaitable<void> kare_gonder(KodluPaket paket, std::uint32_t sira, tasima::BaglantiPtr baglanti,
                                    std::shared_ptr<std::atomic<std::size_t>> bekleyen_bayt);

}  // namespace ekran
