#pragma once
// A cable link as the endpoint's datagram socket: what the endpoint sends goes into `giden` for
// "kablo-yaz", what it receives comes out of `gelen`, which "kablo-oku" fills. To the endpoint it is
// a UDP path between two fixed link-local addresses that exist on no network, carrying datagrams of
// up to KABLO_MTU bytes, that never makes a sender wait.
#include <cstddef>
#include <memory>
#include <optional>

#include <asio/ip/udp.hpp>

#include "ekran/kablo/hat_durumu.hpp"
#include "ekran/tasima/datagram_soketi.hpp"
#include "ortak/isaret.hpp"
#include "ortak/kanal.hpp"

namespace ekran::kablo {

// The largest datagram of a cable link, both ways: the endpoint's receive slots, its path MTU from
// the first packet on, and its lower bound.
inline constexpr std::size_t KABLO_MTU = 15000;
inline constexpr std::uint16_t KABLO_PORTU = 7180;
// The PC, always the QUIC server on a cable, and the device; the rest of the program recognises a
// cable peer by 169.254.77.x.
inline const asio::ip::udp::endpoint KABLO_SUNUCU_ADRESI{asio::ip::make_address_v4("169.254.77.1"), KABLO_PORTU};
inline const asio::ip::udp::endpoint KABLO_ISTEMCI_ADRESI{asio::ip::make_address_v4("169.254.77.2"), KABLO_PORTU};

// Owned by the endpoint (it is destroyed with the endpoint) and used on its strand only, so the
// receiving half needs no lock. Closing or destroying it drops both channel halves, so "kablo-yaz"
// writes what is queued and ends, and then the link's reading stops (HatDurumu::durdur), so
// "kablo-oku" ends too.
class KabloSoketi final : public tasima::DatagramSoketi {
 public:
  KabloSoketi(asio::ip::udp::endpoint yerel, asio::ip::udp::endpoint karsi, ortak::Alici<Datagram> gelen,
              ortak::Gonderici<Datagram> giden, std::shared_ptr<HatDurumu> durum);
  ~KabloSoketi() override;

  asio::ip::udp::endpoint yerel_adres() const override { return yerel_; }
  std::size_t en_buyuk_yuk() const override { return KABLO_MTU; }
  std::size_t en_cok_parca() const override { return 1; }

  // Copies the datagram into `giden` without waiting; when 256 are queued there or "kablo-yaz" has
  // ended, it is dropped, as a full network queue would. Always true: QUIC's loss detection and
  // congestion control deal with what is lost. `hedef` is not looked at.
  bool gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> veri, std::size_t parca) override;
  // Ready at once: gonder() never refuses.
  asio::awaitable<ortak::Sonuc<>> yazilabilir() override;
  // Waits for one datagram, then takes as many more as are already queued, up to the slots. A
  // datagram longer than its slot is cut to it; every source is `karsi`. Once "kablo-oku" has ended
  // and its datagrams are taken, it stays silent until kapat().
  asio::awaitable<ortak::Sonuc<std::size_t>> al(std::span<tasima::AlinanDatagram> yerler) override;
  void kapat() override;

 private:
  const asio::ip::udp::endpoint yerel_, karsi_;
  std::optional<ortak::Alici<Datagram>> gelen_;
  std::optional<ortak::Gonderici<Datagram>> giden_;
  std::shared_ptr<HatDurumu> durum_;
  ortak::IsaretPtr uyandir_ = std::make_shared<ortak::Isaret>();  // a datagram, the channel's end, or kapat()
  bool kapali_ = false;
};

}  // namespace ekran::kablo
