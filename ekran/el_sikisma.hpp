#pragma once
// The life of one accepted connection after the tablet limit: the handshake (hellos, signatures
// over this connection's binding, the peer's screen, pairing and approval for a device that is not
// known, stream parameters, frame source, decision), then the session loop.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ekran/kaynak.hpp"
#include "ekran/oturum_ortami.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/hata.hpp"
#include "ortak/kilitli.hpp"

namespace ekran {

using PaylasilanFabrika = ortak::Kilitli<std::shared_ptr<KaynakFabrikasi>>;

// The refusal of a device while the tablet limit is reached.
inline constexpr std::string_view MESGUL_METNI = "meşgul: başka bir tablet bağlı";
// The peer's screen is refused outside these sides.
inline constexpr std::uint32_t EN_AZ_GENISLIK = 640;
inline constexpr std::uint32_t EN_AZ_YUKSEKLIK = 480;
inline constexpr std::uint32_t EN_COK_KENAR = 16384;
// Characters kept of the peer's shown name.
inline constexpr std::size_t CIHAZ_ADI_SINIRI = 64;

// One place of the tablet limit. The session takes it once the peer has proven its key, and for a
// device that is not known only while pairing is open, so a stranger in its handshake keeps nobody
// out. Given back by `birak` or the destructor.
class TabletYeri {
 public:
  TabletYeri(std::atomic<unsigned>& aktif, const OturumOrtami& ortam) : aktif_(aktif), ortam_(ortam) {}
  TabletYeri(const TabletYeri&) = delete;
  TabletYeri& operator=(const TabletYeri&) = delete;
  ~TabletYeri() { birak(); }

  // One atomic add decides, so two sessions that get here together never both pass a limit of 1.
  // False, and the session marked busy, when the limit is reached.
  bool al();
  void birak();
  bool mesgul() const { return mesgul_; }

 private:
  std::atomic<unsigned>& aktif_;
  const OturumOrtami& ortam_;
  bool tutuluyor_ = false;
  bool mesgul_ = false;
};

// The peer's name as it is shown and stored: control and bidirectional-formatting characters
// removed, then at most CIHAZ_ADI_SINIRI characters.
std::string cihaz_adi_temizle(std::string_view ad);

// Sends Karar (false, metin), finishes the send side and waits at most `bekleme` for the peer to
// close. Fails only when the Karar cannot be written.
tasima::awaitable<ortak::Sonuc<>> reddet(tasima::BaglantiPtr baglanti, tasima::GonderAkisi& gonder, std::string metin,
                                         std::chrono::nanoseconds bekleme);

// Runs the handshake and then the session loop on `baglanti`; the error's text is the reason the
// runner reports. `acik_yuvasi` gets the peer's key right after Baglandi was sent. The session takes
// `yer` after the peer's signature and screen; when the limit is reached it refuses with
// MESGUL_METNI and `yer` tells it was busy. Runs on the caller's executor, which must not run two of
// its handlers at once (a strand).
tasima::awaitable<ortak::Sonuc<>> oturum_calistir(const OturumOrtami& ortam, PaylasilanFabrika& fabrika,
                                                  tasima::BaglantiPtr baglanti, std::string ad,
                                                  std::optional<AcikAnahtar>& acik_yuvasi, bool kablo,
                                                  TabletYeri& yer);

}  // namespace ekran
