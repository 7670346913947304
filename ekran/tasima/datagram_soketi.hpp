#pragma once
// The datagram path under an endpoint: a UDP socket, or a cable link that pretends to be one
// (fixed addresses, a fixed datagram size, never full, possibly silent forever).
#include <cstddef>
#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>
#include <asio/ip/udp.hpp>

#include "ortak/hata.hpp"

namespace ekran::tasima {

// One slot of a receive call.
struct AlinanDatagram {
  std::span<std::uint8_t> tampon;   // in: room for one datagram
  std::size_t uzunluk = 0;          // out: bytes stored; a longer datagram is cut to the room
  asio::ip::udp::endpoint kaynak;   // out: the sender
};

// Owned by one endpoint and used only from that endpoint's strand. Destroying it releases the path.
class DatagramSoketi {
 public:
  virtual ~DatagramSoketi() = default;

  virtual asio::ip::udp::endpoint yerel_adres() const = 0;
  // The largest datagram the path delivers intact; receive slots have this size.
  virtual std::size_t en_buyuk_yuk() const = 0;
  // How many datagrams one gonder() call may carry (segmentation offload); at least 1.
  virtual std::size_t en_cok_parca() const = 0;

  // Sends `veri` to `hedef` as datagrams of `parca` bytes, the last one possibly shorter; at most
  // en_cok_parca() of them. Never waits. False: the path cannot take them now, nothing was sent;
  // try again after yazilabilir(). Every other failure loses the datagrams, as a network would.
  virtual bool gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> veri,
                      std::size_t parca) = 0;
  // Completes once gonder() may succeed again, or with an error after kapat().
  virtual asio::awaitable<ortak::Sonuc<>> yazilabilir() = 0;

  // Waits for at least one datagram, then fills as many slots as datagrams are already queued and
  // returns their count. May never complete on a silent path; kapat() ends it with an error.
  virtual asio::awaitable<ortak::Sonuc<std::size_t>> al(std::span<AlinanDatagram> yerler) = 0;

  // Ends waiting and later calls with an error. Idempotent.
  virtual void kapat() = 0;
};

}  // namespace ekran::tasima
