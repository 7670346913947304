#pragma once
// TLS 1.3 for QUIC connections: the server's throw-away certificate, the client that trusts any
// certificate but still checks the server's proof of its key, one ALPN id on both sides, and the
// transport settings that travel with them. Trust comes later, from signatures over `kanal_bagi`.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ekran/tasima/tasima_ayari.hpp"
#include "ortak/hata.hpp"
#include "ortak/saat.hpp"

namespace ekran::tasima {

// A certificate and its private key, both PEM; the key in PKCS#8 form.
struct SertifikaCifti {
  std::string sertifika;
  std::string anahtar;
};

// A fresh ECDSA P-256 key and a self-signed ECDSA-SHA256 certificate with the one DNS name
// `dns_adi`, valid from `baslangic` to `bitis`. Errors carry GnuTLS's text.
ortak::Sonuc<SertifikaCifti> sertifika_uret(std::string_view dns_adi, ortak::DuvarZamani baslangic,
                                            ortak::DuvarZamani bitis);

// Opaque TLS configurations (credentials, priorities, ALPN); shared by every connection of the
// endpoints that hold them, released with the last holder.
class TlsSunucu;
class TlsIstemci;

struct SunucuAyari {
  std::shared_ptr<const TlsSunucu> tls;
  TasimaAyariPtr tasima;
  // The certificate this server presents, DER.
  std::vector<std::uint8_t> sertifika() const;
};

struct IstemciAyari {
  std::shared_ptr<const TlsIstemci> tls;
  TasimaAyariPtr tasima;
};

// Server settings with a new certificate for "ombry" on every call; TLS 1.3 only, no client
// certificates, exactly the ALPN id `alpn` (a client offering another id, or none, is refused with
// the no_application_protocol alert), transport settings from tasima_ayari().
ortak::Sonuc<SunucuAyari> sunucu_ayari(std::string_view alpn);
// The same with a given certificate; a key that does not belong to the certificate is an error.
ortak::Sonuc<SunucuAyari> sunucu_ayari(std::string_view alpn, const SertifikaCifti& sertifika);

// Client settings: TLS 1.3 only, offers exactly `alpn`, accepts any server certificate (chain,
// name, validity are not looked at) while TLS still checks the server's CertificateVerify against
// the key of the certificate it presented; no client certificate. An empty `alpn` offers none.
ortak::Sonuc<IstemciAyari> istemci_ayari(std::string_view alpn);

// The cable variants: the same settings with the given transport settings in place. On failure the
// given settings are dropped and the error of the builder is returned unchanged.
ortak::Sonuc<SunucuAyari> kablo_sunucu_ayari(std::string_view alpn, TasimaAyariPtr tasima);
ortak::Sonuc<IstemciAyari> kablo_istemci_ayari(std::string_view alpn, TasimaAyariPtr tasima);

}  // namespace ekran::tasima
