#pragma once
// Making QUIC endpoints: on a UDP port for the network, or on any datagram path (a cable link, a
// test decorator).
#include <memory>
#include <optional>

#include <asio/any_io_executor.hpp>
#include <asio/ip/udp.hpp>

#include "ekran/tasima/baglanti.hpp"
#include "ekran/tasima/datagram_soketi.hpp"
#include "ekran/tasima/tls.hpp"

namespace ekran::tasima {

struct UcNoktaAyari {
  std::optional<SunucuAyari> sunucu;    // set: the endpoint accepts connections
  std::optional<IstemciAyari> istemci;  // set: the endpoint may open connections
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
