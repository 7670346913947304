#pragma once
// QUIC transport settings shared by every connection of an endpoint (network and cable).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ekran::tasima {

// Immutable once an endpoint holds it; several endpoints may share one value.
// Congestion control is always BBR. Its initial window follows the QUIC library's rule for the
// datagram size (ngtcp2 0.12 cannot be told a window), not a value of ours.
struct TasimaAyari {
  std::chrono::milliseconds bosta_kalma{15000};  // idle time-out we offer the peer
  std::chrono::milliseconds canli_tutma{2000};   // keep-alive when quiet; 0 = none
  std::chrono::milliseconds ilk_rtt{333};        // round-trip estimate before the first sample
  std::uint64_t cift_yonlu_akis = 100;           // concurrent bidirectional streams the peer may open
  // An accepting endpoint offers its own values for these two instead (KabulSinirlari, uc_nokta.hpp).
  std::uint64_t tek_yonlu_akis = 100;            // concurrent unidirectional streams the peer may open
  std::uint64_t akis_penceresi = 1'250'000;      // receive window per stream
  std::uint64_t baglanti_penceresi = (std::uint64_t{1} << 62) - 1;  // receive window per connection
  std::uint64_t gonderme_penceresi = 10'000'000;  // bytes a connection buffers until acknowledged
  // Datagram sizes. With discovery on, connections start at 1200 bytes and probe up to
  // `mtu_ust_sinir` (ngtcp2's own probe sizes, its own timing); with it off they use `ilk_mtu`
  // from the first packet and never change it, so `en_kucuk_mtu` is the same as `ilk_mtu` there.
  std::size_t ilk_mtu = 1200;
  std::size_t en_kucuk_mtu = 1200;
  bool mtu_kesfi = true;
  std::size_t mtu_ust_sinir = 1452;
};

using TasimaAyariPtr = std::shared_ptr<const TasimaAyari>;

// A new settings value with the values above. Cannot fail.
std::shared_ptr<TasimaAyari> tasima_ayari();

}  // namespace ekran::tasima
