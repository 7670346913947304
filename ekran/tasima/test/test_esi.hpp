#pragma once
// A stand-in for the tablet on the same transport: a client endpoint with the client settings that
// connects to a host as the device does, and a few stream helpers. Later tests build the device's
// side of the session protocol on top of it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <asio/any_io_executor.hpp>

#include "ekran/etiketler.hpp"
#include "ekran/tasima/test/bozan_soket.hpp"
#include "ekran/tasima/uc_nokta.hpp"

namespace ekran::tasima::test {

struct TestEsiAyari {
  std::string alpn{ALPN};
  TasimaAyariPtr tasima;  // null: tasima_ayari()
  asio::ip::udp::endpoint yerel{asio::ip::address_v4::loopback(), 0};
  SoketSarici sarici;
};

class TestEsi {
 public:
  static ortak::Sonuc<TestEsi> kur(asio::any_io_executor yurutucu, TestEsiAyari ayar = {});
  asio::awaitable<ortak::Sonuc<BaglantiPtr>> baglan(asio::ip::udp::endpoint host) { return uc_nokta->baglan(host); }
  UcNoktaPtr uc_nokta;
};

// Transport settings with short idle and keep-alive times, so that no test waits for the real 15 s.
std::shared_ptr<TasimaAyari> kisa_tasima(std::chrono::milliseconds bosta, std::chrono::milliseconds canli);

// Accept limits that let a peer open what the transport settings offer (streams of both kinds,
// the whole connection window), for tests of the transport itself.
KabulSinirlari serbest_kabul(const TasimaAyari& tasima);

// A server endpoint on 127.0.0.1 with a free port, as the host's listener makes it (its accept
// limits unless others are given).
ortak::Sonuc<UcNoktaPtr> test_sunucusu(asio::any_io_executor yurutucu, TasimaAyariPtr tasima = nullptr,
                                       SoketSarici sarici = {}, std::string_view alpn = ALPN,
                                       KabulSinirlari kabul = {});

// A server endpoint with serbest_kabul and a test peer on loopback; both endpoints close when this
// goes.
struct UcCifti {
  UcNoktaPtr sunucu;
  TestEsi esi;

  // Throws when an endpoint cannot be made.
  static std::unique_ptr<UcCifti> kur(asio::any_io_executor yurutucu, const TestEsiAyari& esi_ayari = {},
                                      TasimaAyariPtr sunucu_tasima = nullptr, SoketSarici sunucu_sarici = {});
  ~UcCifti();

  struct Baglantilar {
    BaglantiPtr istemci, sunucu;
  };
  // One connection between them, both ends; throws when the handshake fails.
  asio::awaitable<Baglantilar> bagla();
};

// Writes everything and finishes the stream.
asio::awaitable<ortak::Sonuc<>> hepsini_yaz(GonderAkisi& akis, std::span<const std::uint8_t> veri);
// Deterministic filler bytes for transfers that are checked at the other end.
std::vector<std::uint8_t> ornek_veri(std::size_t boy, std::uint32_t tohum = 1);

}  // namespace ekran::tasima::test
