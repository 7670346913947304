/*
 * Builds the GnuTLS side of QUIC: throw-away self-signed certificates, shared server and client
 * configurations, and one session per connection. A configuration holds priorities, credentials
 * and the ALPN id; it is made once by sunucu_ayari or istemci_ayari and handed to TlsOturumu::ac
 * for each connection. ac sets the session up for ngtcp2. Servers refuse ALPN-less clients through
 * a ClientHello hook; clients accept any certificate. After the handshake, kanal_bagi exports the
 * bytes that later signatures cover.
 */
#include "ekran/tasima/tls.hpp"

#include <chrono>
#include <cstring>
#include <utility>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>
#include <sodium.h>

#include "ekran/etiketler.hpp"
#include "ekran/tasima/tls_oturumu.hpp"

namespace ekran::tasima {

namespace {

// QUIC needs TLS 1.3 without the middlebox compatibility records; AES-128-GCM first, it is the
// fastest with AES instructions and the one QUIC requires anyway.
constexpr const char* ONCELIKLER =
    "%DISABLE_TLS13_COMPAT_MODE:NORMAL:-VERS-ALL:+VERS-TLS1.3:"
    "-CIPHER-ALL:+AES-128-GCM:+AES-256-GCM:+CHACHA20-POLY1305";

std::string gnutls_metni(int kod) { return gnutls_strerror(kod); }

// Frees a GnuTLS object with its deinit function when the scope ends, so every early return in
// sertifika_uret releases the key and the certificate; a null handle is left alone.
template <class T, class S>
struct Tutucu {
  T deger = nullptr;
  S sil;
  Tutucu(S s) : sil(s) {}
  ~Tutucu() {
    if (deger) sil(deger);
  }
};

std::unexpected<ortak::Hata> kurulamadi(int r) { return ortak::hata("TLS ayarı kurulamadı", gnutls_metni(r)); }

// What both sides start from: the ALPN id, the priorities and empty credentials.
template <class T>
ortak::Sonuc<std::shared_ptr<T>> yapilandirma(std::string_view alpn) {
  auto tls = std::make_shared<T>();
  tls->alpn = alpn;
  // On failure the partly built object is dropped, and its destructor frees whichever of the
  // priority and credentials were already allocated.
  if (int r = gnutls_priority_init(&tls->oncelik, ONCELIKLER, nullptr); r < 0) return kurulamadi(r);
  if (int r = gnutls_certificate_allocate_credentials(&tls->kimlik); r < 0) return kurulamadi(r);
  return tls;
}

gnutls_datum_t datum(std::string_view s) {
  // The datum points into s without copying, so s must outlive every use of it; the const_cast is
  // needed because gnutls_datum_t holds a non-const pointer.
  return gnutls_datum_t{reinterpret_cast<unsigned char*>(const_cast<char*>(s.data())),
                        static_cast<unsigned>(s.size())};
}

// A client that offers no ALPN at all gets past GnuTLS's mandatory-ALPN check; refuse it here.
int alpn_sart(gnutls_session_t s, unsigned, unsigned, unsigned, const gnutls_datum_t*) {
  gnutls_datum_t secilen;
  // Runs after the ClientHello has been processed; when no protocol was selected, the handshake is
  // aborted with the no-application-protocol error.
  if (gnutls_alpn_get_selected_protocol(s, &secilen) < 0) return GNUTLS_E_NO_APPLICATION_PROTOCOL;
  return 0;
}

// The certificate itself is never judged: identity is proven later inside the connection. GnuTLS
// still verifies the TLS 1.3 CertificateVerify signature with the presented certificate's key.
int her_sertifika(gnutls_session_t) { return 0; }

}  // namespace

ortak::Sonuc<SertifikaCifti> sertifika_uret(std::string_view dns_adi, ortak::DuvarZamani baslangic,
                                            ortak::DuvarZamani bitis) {
  auto hata = [](int r) { return ortak::hata("sertifika üretilemedi", gnutls_metni(r)); };
  Tutucu<gnutls_x509_privkey_t, void (*)(gnutls_x509_privkey_t)> anahtar(gnutls_x509_privkey_deinit);
  Tutucu<gnutls_x509_crt_t, void (*)(gnutls_x509_crt_t)> sertifika(gnutls_x509_crt_deinit);
  int r = gnutls_x509_privkey_init(&anahtar.deger);
  if (r < 0) return hata(r);
  r = gnutls_x509_privkey_generate(anahtar.deger, GNUTLS_PK_ECDSA,
                                   GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0);
  if (r < 0) return hata(r);
  if ((r = gnutls_x509_crt_init(&sertifika.deger)) < 0) return hata(r);
  auto* c = sertifika.deger;
  // Sixteen random bytes from libsodium make the serial, so two certificates for the same name
  // still differ.
  unsigned char seri[16];
  randombytes_buf(seri, sizeof seri);
  seri[0] &= 0x7f;  // a positive serial number
  auto saniye = [](ortak::DuvarZamani t) { return std::chrono::system_clock::to_time_t(t); };
  std::string ad(dns_adi);
  // Each step stores its code in r, and the chain stops at the first negative one, so hata reports
  // that step's error. Signing with the certificate's own key makes it self-signed.
  if ((r = gnutls_x509_crt_set_version(c, 3)) < 0 || (r = gnutls_x509_crt_set_serial(c, seri, sizeof seri)) < 0 ||
      (r = gnutls_x509_crt_set_activation_time(c, saniye(baslangic))) < 0 ||
      (r = gnutls_x509_crt_set_expiration_time(c, saniye(bitis))) < 0 ||
      (r = gnutls_x509_crt_set_dn_by_oid(c, GNUTLS_OID_X520_COMMON_NAME, 0, ad.data(),
                                         static_cast<unsigned>(ad.size()))) < 0 ||
      (r = gnutls_x509_crt_set_subject_alt_name(c, GNUTLS_SAN_DNSNAME, ad.data(),
                                                static_cast<unsigned>(ad.size()), GNUTLS_FSAN_SET)) < 0 ||
      (r = gnutls_x509_crt_set_key(c, anahtar.deger)) < 0 ||
      (r = gnutls_x509_crt_sign2(c, c, anahtar.deger, GNUTLS_DIG_SHA256, 0)) < 0) {
    return hata(r);
  }
  gnutls_datum_t pem{};
  SertifikaCifti cift;
  // GnuTLS allocates pem.data on export; it is copied out and freed with gnutls_free before pem is
  // reused for the key.
  if ((r = gnutls_x509_crt_export2(c, GNUTLS_X509_FMT_PEM, &pem)) < 0) return hata(r);
  cift.sertifika.assign(reinterpret_cast<const char*>(pem.data), pem.size);
  gnutls_free(pem.data);
  if ((r = gnutls_x509_privkey_export2_pkcs8(anahtar.deger, GNUTLS_X509_FMT_PEM, nullptr, GNUTLS_PKCS_PLAIN,
                                             &pem)) < 0) {
    return hata(r);
  }
  cift.anahtar.assign(reinterpret_cast<const char*>(pem.data), pem.size);
  gnutls_free(pem.data);
  return cift;
}

std::vector<std::uint8_t> SunucuAyari::sertifika() const { return tls ? tls->der : std::vector<std::uint8_t>{}; }

ortak::Sonuc<SunucuAyari> sunucu_ayari(std::string_view alpn, const SertifikaCifti& sertifika) {
  auto tls = yapilandirma<TlsSunucu>(alpn);
  if (!tls) return ortak::hata(tls.error());
  auto& t = **tls;
  auto s = datum(sertifika.sertifika);
  auto a = datum(sertifika.anahtar);
  // Loads the PEM pair; GnuTLS refuses a key that does not match the certificate.
  if (int r = gnutls_certificate_set_x509_key_mem2(t.kimlik, &s, &a, GNUTLS_X509_FMT_PEM, nullptr, 0); r < 0) {
    return kurulamadi(r);
  }
  gnutls_datum_t der{};
  // The DER form is decoded from the same PEM, so sertifika() returns exactly the bytes this
  // server presents.
  if (int r = gnutls_pem_base64_decode2("CERTIFICATE", &s, &der); r < 0) return kurulamadi(r);
  t.der.assign(der.data, der.data + der.size);
  gnutls_free(der.data);
  return SunucuAyari{std::move(*tls), tasima_ayari()};
}

ortak::Sonuc<SunucuAyari> sunucu_ayari(std::string_view alpn) {
  auto simdi = std::chrono::system_clock::now();
  // Starting an hour before now keeps the certificate valid for a peer whose clock runs up to an
  // hour behind; it lasts 365 days.
  auto cift = sertifika_uret("ombry", simdi - std::chrono::hours(1), simdi + std::chrono::days(365));
  if (!cift) return ortak::hata(cift.error());
  return sunucu_ayari(alpn, *cift);
}

ortak::Sonuc<IstemciAyari> istemci_ayari(std::string_view alpn) {
  auto tls = yapilandirma<TlsIstemci>(alpn);
  if (!tls) return ortak::hata(tls.error());
  gnutls_certificate_set_verify_function((*tls)->kimlik, her_sertifika);
  return IstemciAyari{std::move(*tls), tasima_ayari()};
}

ortak::Sonuc<SunucuAyari> kablo_sunucu_ayari(std::string_view alpn, TasimaAyariPtr tasima) {
  auto ayar = sunucu_ayari(alpn);
  if (ayar) ayar->tasima = std::move(tasima);
  return ayar;
}

ortak::Sonuc<IstemciAyari> kablo_istemci_ayari(std::string_view alpn, TasimaAyariPtr tasima) {
  auto ayar = istemci_ayari(alpn);
  if (ayar) ayar->tasima = std::move(tasima);
  return ayar;
}

// --- one connection's session ---

TlsOturumu& TlsOturumu::operator=(TlsOturumu&& o) noexcept {
  // Swapping hands the old session to o, whose destructor frees it, so no handle leaks and a
  // self-move changes nothing.
  std::swap(s_, o.s_);
  return *this;
}

TlsOturumu::~TlsOturumu() {
  if (s_) gnutls_deinit(s_);
}

ortak::Sonuc<TlsOturumu> TlsOturumu::ac(const TlsYapilandirmasi& tls, ngtcp2_crypto_conn_ref* ref, bool sunucu) {
  gnutls_session_t s = nullptr;
  auto hata = [&](int r) {
    if (s) gnutls_deinit(s);
    return ortak::hata("TLS oturumu açılamadı", gnutls_metni(r));
  };
  // GNUTLS_NO_END_OF_EARLY_DATA is set because QUIC carries no EndOfEarlyData message.
  if (int r = gnutls_init(&s, (sunucu ? GNUTLS_SERVER : GNUTLS_CLIENT) | GNUTLS_NO_END_OF_EARLY_DATA); r < 0) {
    return hata(r);
  }
  int r = sunucu ? ngtcp2_crypto_gnutls_configure_server_session(s)
                 : ngtcp2_crypto_gnutls_configure_client_session(s);
  // ngtcp2 reports failure as a nonzero int rather than a GnuTLS code, so a generic internal error
  // stands in for it.
  if (r != 0) return hata(GNUTLS_E_INTERNAL_ERROR);
  if ((r = gnutls_priority_set(s, tls.oncelik)) < 0) return hata(r);
  if ((r = gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, tls.kimlik)) < 0) return hata(r);
  auto p = datum(tls.alpn);
  // With GNUTLS_ALPN_MANDATORY, a handshake whose offer does not match the one id fails; an empty
  // alpn skips this setup.
  if (!tls.alpn.empty() && (r = gnutls_alpn_set_protocols(s, &p, 1, GNUTLS_ALPN_MANDATORY)) < 0) return hata(r);
  if (sunucu) {
    gnutls_handshake_set_hook_function(s, GNUTLS_HANDSHAKE_CLIENT_HELLO, GNUTLS_HOOK_POST, alpn_sart);
  } else {
    // Only to have a name in the ClientHello; the certificate's name is never checked.
    gnutls_server_name_set(s, GNUTLS_NAME_DNS, "ombry", 5);
  }
  gnutls_session_set_ptr(s, ref);
  // From here the returned TlsOturumu owns s and deinitialises it.
  return TlsOturumu(s);
}

ortak::Sonuc<std::array<std::uint8_t, 32>> TlsOturumu::kanal_bagi() const {
  std::array<std::uint8_t, 32> bag{};
  // The exporter writes straight into bag with no context (length 0, null pointer); on a negative
  // result bag is discarded and GnuTLS's text is returned.
  if (int r = gnutls_prf_rfc5705(s_, KANAL_ETIKETI.size(), KANAL_ETIKETI.data(), 0, nullptr, bag.size(),
                                 reinterpret_cast<char*>(bag.data()));
      r < 0)
    return ortak::hata("kanal bağı alınamadı", gnutls_metni(r));
  return bag;
}

}  // namespace ekran::tasima
