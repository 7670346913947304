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

// What both sides configure; owns its GnuTLS objects.
class TlsYapilandirmasi {
 public:
  TlsYapilandirmasi() = default;
  TlsYapilandirmasi(const TlsYapilandirmasi&) = delete;
  TlsYapilandirmasi& operator=(const TlsYapilandirmasi&) = delete;
  ~TlsYapilandirmasi() {
    if (kimlik) gnutls_certificate_free_credentials(kimlik);
    if (oncelik) gnutls_priority_deinit(oncelik);
  }

  gnutls_certificate_credentials_t kimlik = nullptr;
  gnutls_priority_t oncelik = nullptr;
  std::string alpn;
};

class TlsSunucu : public TlsYapilandirmasi {
 public:
  std::vector<std::uint8_t> der;  // the certificate presented
};

class TlsIstemci : public TlsYapilandirmasi {};

// Owns one gnutls_session_t, configured for ngtcp2. `ref` must outlive the session: the crypto
// callbacks find the connection through it.
class TlsOturumu {
 public:
  // A server's session when `sunucu`, else a client's.
  static ortak::Sonuc<TlsOturumu> ac(const TlsYapilandirmasi& tls, ngtcp2_crypto_conn_ref* ref, bool sunucu);

  TlsOturumu(TlsOturumu&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  TlsOturumu& operator=(TlsOturumu&& o) noexcept;
  TlsOturumu(const TlsOturumu&) = delete;
  TlsOturumu& operator=(const TlsOturumu&) = delete;
  ~TlsOturumu();

  gnutls_session_t yerel() const { return s_; }
  // The TLS exporter under the channel label with an empty context; an error before the handshake
  // is done or when the exporter fails, never a binding of zeros.
  ortak::Sonuc<std::array<std::uint8_t, 32>> kanal_bagi() const;

 private:
  explicit TlsOturumu(gnutls_session_t s) : s_(s) {}
  gnutls_session_t s_ = nullptr;
};

}  // namespace ekran::tasima
