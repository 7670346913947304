#pragma once
// An in-memory connection pair and a server endpoint for session tests: streams are in-memory
// pipes, closing either end ends both (the other sees the reason as the peer's), and every pending
// operation then fails. The channel binding is random per pair and equal on both ends.
#include <deque>
#include <memory>
#include <mutex>

#include <asio/any_io_executor.hpp>
#include <asio/ip/udp.hpp>

#include "ekran/tasima/baglanti.hpp"

namespace ekran::test {

struct BellekCift {
  tasima::BaglantiPtr istemci;
  tasima::BaglantiPtr sunucu;
};

BellekCift bellek_baglanti(asio::any_io_executor ex,
                           asio::ip::udp::endpoint istemci_adresi = {asio::ip::make_address("127.0.0.1"), 50000},
                           asio::ip::udp::endpoint sunucu_adresi = {asio::ip::make_address("127.0.0.1"), 7180});

// A server endpoint whose connections the test makes: `baglan` hands the server end to `kabul`.
class BellekUcNokta final : public tasima::UcNokta {
 public:
  explicit BellekUcNokta(asio::any_io_executor ex);
  ~BellekUcNokta() override;

  tasima::awaitable<tasima::BaglantiPtr> kabul() override;
  // A client end whose server end the next `kabul` yields.
  tasima::awaitable<ortak::Sonuc<tasima::BaglantiPtr>> baglan(asio::ip::udp::endpoint adres) override;
  void kapat(std::uint64_t kod, std::string_view neden) override;
  asio::ip::udp::endpoint yerel_adres() const override;

 private:
  struct Durum;
  std::shared_ptr<Durum> d_;
};

}  // namespace ekran::test
