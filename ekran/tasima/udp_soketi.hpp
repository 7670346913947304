#pragma once
// The network's datagram path: a non-blocking UDP socket with segmentation offload for sending and
// batched receives.
#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/ip/udp.hpp>

#include "ekran/tasima/datagram_soketi.hpp"
#include "ortak/hata.hpp"

namespace ekran::tasima {

// Binds `yerel` (port 0 takes a free port). The socket's waits run on `yurutucu`.
ortak::Sonuc<std::unique_ptr<DatagramSoketi>> udp_soketi_ac(asio::any_io_executor yurutucu,
                                                            asio::ip::udp::endpoint yerel);

}  // namespace ekran::tasima
