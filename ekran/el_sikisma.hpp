#pragma once
// The life of one accepted connection after the tablet limit: the handshake (hellos, signatures
// over this connection's binding, the peer's screen, pairing and approval for a device that is not
// known, stream parameters, frame source, decision), then the session loop.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ekran/kaynak.hpp"
#include "ekran/oturum_ortami.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/hata.hpp"
#include "ortak/kilitli.hpp"

namespace ekran {

using PaylasilanFabrika = ortak::Kilitli<std::shared_ptr<KaynakFabrikasi>>;

// Sends Karar (false, metin), finishes the send side and waits at most `bekleme` for the peer to
// close. Fails only when the Karar cannot be written.
tasima::awaitable<ortak::Sonuc<>> reddet(tasima::BaglantiPtr baglanti, tasima::GonderAkisi& gonder, std::string metin,
                                         std::chrono::nanoseconds bekleme);

// Runs the handshake and then the session loop on `baglanti`; the error's text is the reason the
// runner reports. `acik_yuvasi` gets the peer's key right after Baglandi was sent. Runs on the
// caller's executor, which must not run two of its handlers at once (a strand).
tasima::awaitable<ortak::Sonuc<>> oturum_calistir(const OturumOrtami& ortam, PaylasilanFabrika& fabrika,
                                                  tasima::BaglantiPtr baglanti, std::string ad,
                                                  std::optional<AcikAnahtar>& acik_yuvasi, bool kablo);

}  // namespace ekran
