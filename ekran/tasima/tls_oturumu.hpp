#pragma once
// The TLS configurations behind SunucuAyari and IstemciAyari, and the GnuTLS session of one QUIC
// connection; used by the transport only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include "ekran/tasima/tls.hpp"

namespace ekran::tasima {

class TlsSunucu {
 public:
  gnutls_certificate_credentials_t kimlik = nullptr;
  gnutls_priority_t oncelik = nullptr;
  std::string alpn;
  std::vector<std::uint8_t> der;  // the certificate presented
  ~TlsSunucu() {
    if (kimlik) gnutls_certificate_free_credentials(kimlik);
    if (oncelik) gnutls_priority_deinit(oncelik);
  }
};

class TlsIstemci {
 public:
  gnutls_certificate_credentials_t kimlik = nullptr;
  gnutls_priority_t oncelik = nullptr;
  std::string alpn;
  ~TlsIstemci() {
    if (kimlik) gnutls_certificate_free_credentials(kimlik);
    if (oncelik) gnutls_priority_deinit(oncelik);
  }
};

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
