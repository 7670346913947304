#pragma once
// The transport as the session layer sees it: an endpoint that accepts or opens connections, and
// connections that carry streams. One implementation runs QUIC (ngtcp2) over a datagram socket
// (UDP, or a cable link); tests may put an in-memory double behind the same interfaces.
// Endpoints are made by udp_uc_noktasi and uc_nokta_kur (ekran/tasima/uc_nokta.hpp).
//
// Threading: every operation may be called from any thread or executor; awaiting operations resume
// on the awaiting coroutine's own executor. Closing a connection (either end, idle time-out, endpoint
// close) completes every pending operation on it with an error.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/ip/udp.hpp>

#include "ortak/hata.hpp"

namespace ekran::tasima {

using asio::awaitable;

// How a connection ended.
struct KapanisBilgisi {
  std::uint64_t kod = 0;
  std::string neden;       // the reason text (application close) or the transport's words
  bool uygulama = false;   // closed by an application close (CONNECTION_CLOSE 0x1d)
  bool uzaktan = false;    // the peer closed it (false: we did, or the idle timer)
};

// Send half of a stream; one writer at a time.
class GonderAkisi {
 public:
  virtual ~GonderAkisi() = default;
  // Queues all bytes, waiting for flow-control credit as needed.
  virtual awaitable<ortak::Sonuc<>> yaz(std::span<const std::uint8_t> veri) = 0;
  // Ends the stream (FIN) after the queued bytes.
  virtual awaitable<ortak::Sonuc<>> bitir() = 0;
  // Abandons the stream (RESET_STREAM with the code).
  virtual void sifirla(std::uint64_t kod) = 0;
  virtual std::int64_t kimlik() const = 0;
};

// Receive half of a stream; one reader at a time.
class AlAkisi {
 public:
  virtual ~AlAkisi() = default;
  // Some bytes into `tampon`; 0 at the end of the stream. A reset stream is an error.
  virtual awaitable<ortak::Sonuc<std::size_t>> oku(std::span<std::uint8_t> tampon) = 0;
  // Asks the peer to stop sending (STOP_SENDING with the code).
  virtual void durdur(std::uint64_t kod) = 0;
  virtual std::int64_t kimlik() const = 0;

  // Exactly `tampon.size()` bytes; ending early is an error.
  awaitable<ortak::Sonuc<>> tam_oku(std::span<std::uint8_t> tampon);
  // Everything up to the end of the stream; more than `sinir` bytes is an error.
  awaitable<ortak::Sonuc<std::vector<std::uint8_t>>> sonuna_kadar_oku(std::size_t sinir);
};

struct CiftYonluAkis {
  std::unique_ptr<GonderAkisi> gonder;
  std::unique_ptr<AlAkisi> al;
};

// A connection handle; cheap to share.
class Baglanti {
 public:
  virtual ~Baglanti() = default;
  virtual awaitable<ortak::Sonuc<CiftYonluAkis>> cift_yonlu_ac() = 0;
  virtual awaitable<ortak::Sonuc<CiftYonluAkis>> cift_yonlu_kabul() = 0;
  virtual awaitable<ortak::Sonuc<std::unique_ptr<GonderAkisi>>> tek_yonlu_ac() = 0;
  virtual awaitable<ortak::Sonuc<std::unique_ptr<AlAkisi>>> tek_yonlu_kabul() = 0;
  // Application close with code and reason; the peer receives both. Idempotent.
  virtual void kapat(std::uint64_t kod, std::string_view neden) = 0;
  // Completes once the connection has ended, however it ended.
  virtual awaitable<KapanisBilgisi> kapanis() = 0;
  virtual asio::ip::udp::endpoint uzak_adres() const = 0;
  // 32 bytes exported from this connection's TLS session under the protocol's label.
  virtual std::array<std::uint8_t, 32> kanal_bagi() const = 0;
  // The current smoothed round-trip estimate in whole milliseconds.
  virtual std::uint32_t rtt_ms() const = 0;

  // What the session tells an accepting endpoint about the peer, so that strangers cannot crowd it
  // out (KabulSinirlari, uc_nokta.hpp). Idempotent; no effect on connections the endpoint opened.
  // The session holds a place for this peer (a known device, or a pairing request shown to the
  // user): the connection is never dropped to make room for newcomers.
  virtual void korunsun() = 0;
  // The session accepted the peer (a known device, or one the user approved): the connection gets its
  // whole receive window, is kept like korunsun(), and no longer counts among those waiting.
  virtual void kabul_edildi() = 0;
};

using BaglantiPtr = std::shared_ptr<Baglanti>;

// An endpoint on one datagram socket; the socket lives exactly as long as the endpoint.
class UcNokta {
 public:
  virtual ~UcNokta() = default;
  // The next incoming connection whose handshake completed; nullptr once the endpoint is closed.
  virtual awaitable<BaglantiPtr> kabul() = 0;
  // Opens a connection to `adres` (client endpoints).
  virtual awaitable<ortak::Sonuc<BaglantiPtr>> baglan(asio::ip::udp::endpoint adres) = 0;
  // Closes every connection with code and reason, then the socket. Idempotent.
  virtual void kapat(std::uint64_t kod, std::string_view neden) = 0;
  virtual asio::ip::udp::endpoint yerel_adres() const = 0;
};

using UcNoktaPtr = std::shared_ptr<UcNokta>;

}  // namespace ekran::tasima
