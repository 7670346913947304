#pragma once
// A datagram socket decorator that misbehaves like a bad network: it drops, corrupts, truncates,
// duplicates, replays, delays and reorders datagrams, and can black out. Every random choice comes
// from one seeded generator, so a failing run can be repeated.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <asio/any_io_executor.hpp>

#include "ekran/tasima/datagram_soketi.hpp"

namespace ekran::tasima::test {

struct Bozma {
  double kayip = 0;         // dropped
  double bozma = 0;         // one byte flipped
  double kesme = 0;         // cut short at a random length
  double cogaltma = 0;      // delivered twice
  double eski_tekrar = 0;   // an earlier datagram delivered again (incoming only)
  std::chrono::microseconds gecikme{0};   // fixed delay (outgoing only)
  std::chrono::microseconds sarsinti{0};  // random extra delay up to this: reorders (outgoing only)
};

enum class Yon { Giden, Gelen };

class BozanSoket final : public DatagramSoketi {
 public:
  // Controls and counters; usable from any thread.
  struct Denetim {
    std::atomic<bool> karanlik{false};          // drop everything both ways
    std::atomic<std::uint64_t> giden_bayt{0};   // what the endpoint tried to send
    std::atomic<std::uint64_t> gelen_bayt{0};   // what reached the endpoint
    std::atomic<std::uint64_t> giden_datagram{0};
    std::atomic<std::size_t> en_buyuk_giden{0};
    // Return false to drop; looked at before the random faults. Set before the socket is made.
    std::function<bool(Yon, std::span<const std::uint8_t>)> suzgec;
  };

  // `serit` must be the strand the endpoint runs on (give the same one to uc_nokta_kur): delayed
  // datagrams are sent from its timers.
  BozanSoket(asio::any_io_executor serit, std::unique_ptr<DatagramSoketi> ic, Bozma giden, Bozma gelen,
             std::uint64_t tohum, std::shared_ptr<Denetim> denetim = std::make_shared<Denetim>());
  ~BozanSoket() override;

  const std::shared_ptr<Denetim>& denetim() const { return denetim_; }

  asio::ip::udp::endpoint yerel_adres() const override;
  std::size_t en_buyuk_yuk() const override;
  std::size_t en_cok_parca() const override { return 1; }
  bool gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> veri, std::size_t parca) override;
  asio::awaitable<ortak::Sonuc<>> yazilabilir() override;
  asio::awaitable<ortak::Sonuc<std::size_t>> al(std::span<AlinanDatagram> yerler) override;
  void kapat() override;

 private:
  struct Ic;
  std::shared_ptr<Ic> ic_;
  std::shared_ptr<Denetim> denetim_;
};

// Puts a decorator around a fresh socket; gets the strand the endpoint will run on.
using SoketSarici =
    std::function<std::unique_ptr<DatagramSoketi>(asio::any_io_executor serit, std::unique_ptr<DatagramSoketi>)>;

// A SoketSarici that wraps the socket in a BozanSoket with these faults and controls.
SoketSarici bozan(Bozma giden, Bozma gelen, std::uint64_t tohum, std::shared_ptr<BozanSoket::Denetim> denetim);

// Two sockets joined in memory, like the two ends of a cable link: fixed addresses, datagrams of
// up to `boy` bytes (longer ones are cut), never full; a datagram sent after the other end is gone
// is lost. Each end's waits run on the executor given for it.
std::pair<std::unique_ptr<DatagramSoketi>, std::unique_ptr<DatagramSoketi>> bellek_cifti(
    asio::any_io_executor a_yurutucu, asio::ip::udp::endpoint a, asio::any_io_executor b_yurutucu,
    asio::ip::udp::endpoint b, std::size_t boy);

}  // namespace ekran::tasima::test
