#pragma once
// The body of a session's frame thread: drives the blocking frame source and hands its packets to
// the session loop. Started by the loop's set-up; ends when `dur` is set (within one round of at
// most 20 ms plus one encode), when the loop's packet receiver is gone, or when the source fails.
// The source is lent: the thread uses it alone until it returns, and does not release it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "ekran/kaynak.hpp"
#include "ortak/hata.hpp"
#include "ortak/kanal.hpp"

namespace ekran {

// A command to the frame thread: a value sets the bitrate in kbit/s, none asks for a key frame.
using KareKomutu = std::optional<std::uint32_t>;

inline constexpr std::chrono::milliseconds KARE_BEKLEME{20};
inline constexpr std::size_t PAKET_KANALI_KAPASITESI = 4;

// Success when stopped or when the loop is gone; the source's error when it failed.
ortak::Sonuc<> kare_dongusu(ortak::Alici<KareKomutu> komutlar, const std::atomic<bool>& dur,
                            KareKaynagi& kaynak, const std::atomic<bool>& tikanik,
                            ortak::Gonderici<KodluPaket> paketler);

}  // namespace ekran
