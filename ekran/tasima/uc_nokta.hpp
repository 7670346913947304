#pragma once
// Making QUIC endpoints: on a UDP port for the network, or on any datagram path (a cable link, a
// test decorator).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <asio/any_io_executor.hpp>
#include <asio/ip/udp.hpp>

#include "ekran/tasima/baglanti.hpp"
#include "ekran/tasima/datagram_soketi.hpp"
#include "ekran/tasima/tls.hpp"

namespace ekran::tasima {

// What an accepting endpoint lets peers hold before they have proven anything. Anyone who can
// send it a datagram may open connections, so these bound what one source address, and all the
// peers still in their handshake, can make the endpoint keep.
struct KabulSinirlari {
  // Connections still in their QUIC handshake. When they are this many, a newcomer takes the place of
  // one of them (yer_ac, uc_nokta_ic.cpp) or is refused.
  std::size_t el_sikisan = 64;
  // A QUIC handshake not finished within this is given up, so a peer that stalls holds its place no
  // longer (a tablet needs a few round trips).
  std::chrono::milliseconds el_sikisma_suresi{5000};
  // Connections in their handshake from one source address; one more is refused.
  std::size_t adres_basina_el_sikisan = 2;
  // From this many connections in their handshake on, and whenever its address already has one
  // there, a new peer proves its address first (Retry), so spoofed addresses make no state and take
  // no place.
  std::size_t dogrulama_esigi = 16;
  // Live connections from one source address (any port); a new one beyond them is refused.
  std::size_t adres_basina = 8;
  // Connections whose peer the session has not accepted yet (Baglanti::kabul_edildi), those in their
  // handshake included. When they are this many, a newcomer takes the place of one of them that the
  // session does not hold on to (Baglanti::korunsun), as in the handshake, or is refused.
  std::size_t kabulsuz = 64;
  // Unidirectional streams a peer may open. The host reads none, so none are allowed: a peer that
  // opens one anyway breaks the limit and its connection is closed.
  std::uint64_t tek_yonlu_akis = 0;
  // Receive window per connection: what its streams may hold unread altogether, including streams
  // nobody has taken yet. Until the session accepts the peer, a few control messages' worth; then two
  // stream windows: one file at full speed, and room beside it.
  std::uint64_t kabulsuz_pencere = 64 * 1024;
  std::uint64_t baglanti_penceresi = 2 * 1'250'000;
};

struct UcNoktaAyari {
  std::optional<SunucuAyari> sunucu;    // set: the endpoint accepts connections
  std::optional<IstemciAyari> istemci;  // set: the endpoint may open connections
  KabulSinirlari kabul;                 // with `sunucu`: the limits on what peers may hold
  // With `sunucu`: called, off the endpoint's strand, once connections whose peer was never accepted
  // have stopped ending for 2 s (at most once every 30 s), to give the memory they held back to the
  // system. Empty: glibc's malloc_trim on the pool for blocking work.
  std::function<void()> bellek_iadesi;
};

// An endpoint on `soket`, which it owns from now on. All of the endpoint runs serialised on a strand
// of `yurutucu`; give a strand here to share it with a socket decorator that has timers of its own.
// The endpoint lives while its handle or a handle of one of its connections lives; after the last
// one is dropped it closes with code 0. Fails only without either settings.
ortak::Sonuc<UcNoktaPtr> uc_nokta_kur(asio::any_io_executor yurutucu, std::unique_ptr<DatagramSoketi> soket,
                                      UcNoktaAyari ayar);

// The same on a UDP socket bound to `yerel` (port 0 takes a free port; yerel_adres() tells which).
ortak::Sonuc<UcNoktaPtr> udp_uc_noktasi(asio::any_io_executor yurutucu, asio::ip::udp::endpoint yerel,
                                        UcNoktaAyari ayar);

}  // namespace ekran::tasima
