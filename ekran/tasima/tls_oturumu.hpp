#pragma once
// The GnuTLS session of one QUIC connection; used by the connection code only.
#include <array>
#include <cstdint>

#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include "ekran/tasima/tls.hpp"

namespace ekran::tasima {

// Owns one gnutls_session_t, configured for ngtcp2. `ref` must outlive the session: the crypto
// callbacks find the connection through it.
class TlsOturumu {
 public:
  static ortak::Sonuc<TlsOturumu> sunucu(const TlsSunucu& tls, ngtcp2_crypto_conn_ref* ref);
  static ortak::Sonuc<TlsOturumu> istemci(const TlsIstemci& tls, ngtcp2_crypto_conn_ref* ref);

  TlsOturumu(TlsOturumu&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  TlsOturumu& operator=(TlsOturumu&& o) noexcept;
  TlsOturumu(const TlsOturumu&) = delete;
  TlsOturumu& operator=(const TlsOturumu&) = delete;
  ~TlsOturumu();

  gnutls_session_t yerel() const { return s_; }
  // The TLS exporter under the channel label with an empty context; the handshake must be done.
  std::array<std::uint8_t, 32> kanal_bagi() const;

 private:
  explicit TlsOturumu(gnutls_session_t s) : s_(s) {}
  gnutls_session_t s_ = nullptr;
};

}  // namespace ekran::tasima
