#pragma once
// A stranger on the network that tries to make the host hold memory or places without ever proving
// who it is. From an address of its own it either opens connections and, on each, streams that it
// fills with a whole stream window of data and never finishes; or it leaves connections half open:
// it follows the host's Retry and then answers nothing, so that each waits in the host's handshake.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/ip/udp.hpp>

#include "ekran/tasima/baglanti.hpp"
#include "ortak/hata.hpp"
#include "ortak/isaret.hpp"

namespace ekran::test {

struct SaldiriAyari {
  asio::ip::address_v4 adres = asio::ip::make_address_v4("127.0.0.2");  // another loopback address
  std::size_t baglanti = 12;    // connections at a time
  std::size_t tek_yonlu = 10;   // unidirectional streams per connection
  std::size_t cift_yonlu = 0;   // bidirectional ones; the host takes the first for a silent control stream
  std::size_t akis_boyu = 1'250'000;
  // A connection that ends, refused or closed by the host, is opened again at once.
  bool yeniden = false;
  // Half-open connections instead, no streams: each attempt follows the Retry and then hears nothing
  // more. `yenileme` zero: a new attempt as soon as the host has answered one (past its Retry), with
  // `baglanti` attempts unanswered at most, as fast as the Retry allows; else `baglanti` new attempts
  // every `yenileme`.
  bool yarim_acik = false;
  std::chrono::milliseconds yenileme{0};
};

class Saldirgan {
 public:
  struct Durum {
    std::atomic<std::size_t> baglanan{0}, reddedilen{0}, akis{0};
    // Half-open attempts made, and the host's answers to them other than a Retry (its first flight,
    // a refusal, and what it sends again).
    std::atomic<std::size_t> deneme{0}, yanit{0};
    std::atomic<bool> durdu{false};
    ortak::Isaret yanit_geldi;
    std::vector<std::uint8_t> veri;
  };

  // Its own client endpoint with a small send window, so that what it queues itself stays small.
  static ortak::Sonuc<Saldirgan> kur(asio::any_io_executor yurutucu, SaldiriAyari ayar = {});
  // Starts every connection at once; each lives until kapat() (half-open ones until the attempt
  // gives up).
  void baslat(asio::ip::udp::endpoint host);
  // Closes the endpoint and with it every connection.
  void kapat();

  const Durum& durum() const { return *durum_; }
  // Every connection attempt has been accepted or refused.
  bool yanitlandi() const { return durum_->baglanan + durum_->reddedilen == ayar_.baglanti; }

 private:
  Saldirgan(asio::any_io_executor yurutucu, SaldiriAyari ayar, tasima::UcNoktaPtr uc, std::shared_ptr<Durum> d);
  asio::any_io_executor yurutucu_;
  SaldiriAyari ayar_;
  tasima::UcNoktaPtr uc_;
  std::shared_ptr<Durum> durum_;
};

}  // namespace ekran::test
