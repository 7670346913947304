#pragma once
// A stranger on the network that tries to make the host hold memory without ever proving who it
// is: from an address of its own it opens connections, and on each opens streams that it fills
// with a whole stream window of data and never finishes.
#include <atomic>
#include <cstddef>
#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/ip/udp.hpp>

#include "ekran/tasima/baglanti.hpp"
#include "ortak/hata.hpp"

namespace ekran::test {

struct SaldiriAyari {
  asio::ip::address_v4 adres = asio::ip::make_address_v4("127.0.0.2");  // another loopback address
  std::size_t baglanti = 12;
  std::size_t tek_yonlu = 10;   // unidirectional streams per connection
  std::size_t cift_yonlu = 0;   // bidirectional ones; the host takes the first for a silent control stream
  std::size_t akis_boyu = 1'250'000;
};

class Saldirgan {
 public:
  struct Durum {
    std::atomic<std::size_t> baglanan{0}, reddedilen{0}, akis{0};
    std::vector<std::uint8_t> veri;
  };

  // Its own client endpoint with a small send window, so that what it queues itself stays small.
  static ortak::Sonuc<Saldirgan> kur(asio::any_io_executor yurutucu, SaldiriAyari ayar = {});
  // Starts every connection at once; each lives until kapat().
  void baslat(asio::ip::udp::endpoint host);
  // Closes the endpoint and with it every connection.
  void kapat();

  const Durum& durum() const { return *durum_; }
  // Every connection attempt has been accepted or refused.
  bool yanitlandi() const { return durum_->baglanan + durum_->reddedilen == ayar_.baglanti; }

 private:
  Saldirgan(asio::any_io_executor yurutucu, SaldiriAyari ayar, tasima::UcNoktaPtr uc);
  asio::any_io_executor yurutucu_;
  SaldiriAyari ayar_;
  tasima::UcNoktaPtr uc_;
  std::shared_ptr<Durum> durum_;
};

}  // namespace ekran::test
