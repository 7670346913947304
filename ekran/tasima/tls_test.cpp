/*
 * Tests the transport's TLS settings and how a test peer's client behaves against real servers on
 * loopback endpoints. Server settings must make a fresh self-signed key and certificate on each
 * call, and the settings builder must refuse a certificate paired with a foreign key. The helper
 * ozet reads a DER certificate with GnuTLS into SertifikaOzeti. sahte_sunucu builds a TlsSunucu by
 * hand so that a mismatched pair still reaches the wire. baglanmayi_dene runs one connection
 * attempt on the Calistirici, waiting at most 10 s, and then closes both endpoints.
 */
#include <gnutls/x509.h>
#include <gtest/gtest.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/tasima/tls_oturumu.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;
using namespace std::chrono_literals;

namespace {

// What a peer can read from a server's certificate.
struct SertifikaOzeti {
  // SHA-256 key id of the certificate's public key, used to tell two generated keys apart.
  std::vector<std::uint8_t> anahtar_kimligi;
  std::string dns;
  // GnuTLS public-key algorithm; `bit` receives its key size in bits.
  int algoritma = 0;
  unsigned bit = 0;
  // True when GnuTLS finds the certificate's issuer matches its own subject.
  bool kendinden_imzali = false;
  int imza = 0;
};

// A failed import is reported as a test failure, but the reads still run. Only the first subject
// alternative name (index 0) is looked at, and only when it is a DNS name; otherwise `dns` stays
// empty.
SertifikaOzeti ozet(const std::vector<std::uint8_t>& der) {
  SertifikaOzeti o;
  gnutls_x509_crt_t c;
  gnutls_x509_crt_init(&c);
  gnutls_datum_t d{const_cast<unsigned char*>(der.data()), static_cast<unsigned>(der.size())};
  EXPECT_EQ(gnutls_x509_crt_import(c, &d, GNUTLS_X509_FMT_DER), 0);
  std::uint8_t kimlik[64];
  // Goes in as the buffer size and comes back as the length GnuTLS wrote.
  std::size_t kimlik_boyu = sizeof kimlik;
  gnutls_x509_crt_get_key_id(c, GNUTLS_KEYID_USE_SHA256, kimlik, &kimlik_boyu);
  o.anahtar_kimligi.assign(kimlik, kimlik + kimlik_boyu);
  char ad[256];
  std::size_t ad_boyu = sizeof ad;
  // ad_boyu is likewise in-out, so the assigned string has the name's real length.
  if (gnutls_x509_crt_get_subject_alt_name(c, 0, ad, &ad_boyu, nullptr) == GNUTLS_SAN_DNSNAME) o.dns.assign(ad, ad_boyu);
  o.algoritma = gnutls_x509_crt_get_pk_algorithm(c, &o.bit);
  o.kendinden_imzali = gnutls_x509_crt_check_issuer(c, c) == 1;
  o.imza = gnutls_x509_crt_get_signature_algorithm(c);
  gnutls_x509_crt_deinit(c);
  return o;
}

// A server that shows `sertifika` but signs with `anahtar`, which GnuTLS lets through only when
// told not to compare them; our own builder refuses such a pair.
std::shared_ptr<TlsSunucu> sahte_sunucu(const std::string& sertifika, const std::string& anahtar) {
  auto tls = std::make_shared<TlsSunucu>();
  tls->alpn = ekran::ALPN;
  // Offers TLS 1.3 only and turns off the compatibility mode, which QUIC does not use.
  EXPECT_EQ(gnutls_priority_init(&tls->oncelik, "%DISABLE_TLS13_COMPAT_MODE:NORMAL:-VERS-ALL:+VERS-TLS1.3", nullptr), 0);
  EXPECT_EQ(gnutls_certificate_allocate_credentials(&tls->kimlik), 0);
  gnutls_certificate_set_flags(tls->kimlik, GNUTLS_CERTIFICATE_SKIP_KEY_CERT_MATCH);
  gnutls_datum_t s{reinterpret_cast<unsigned char*>(const_cast<char*>(sertifika.data())), static_cast<unsigned>(sertifika.size())};
  gnutls_datum_t a{reinterpret_cast<unsigned char*>(const_cast<char*>(anahtar.data())), static_cast<unsigned>(anahtar.size())};
  // Keys are PEM in memory; on success the call returns a non-negative index, hence EXPECT_GE
  // rather than EXPECT_EQ 0.
  EXPECT_GE(gnutls_certificate_set_x509_key_mem2(tls->kimlik, &s, &a, GNUTLS_X509_FMT_PEM, nullptr, 0), 0);
  return tls;
}

// A test peer's connection attempt to a new server endpoint with `ayar`; both endpoints are closed
// afterwards.
ortak::Sonuc<BaglantiPtr> baglanmayi_dene(Calistirici& c, SunucuAyari ayar) {
  // Port 0 on loopback lets the system pick a free port, which is read back through yerel_adres.
  auto sunucu = udp_uc_noktasi(c.yurutucu(), {asio::ip::address_v4::loopback(), 0},
                               UcNoktaAyari{.sunucu = std::move(ayar)});
  auto esi = TestEsi::kur(c.yurutucu());
  // Thrown rather than asserted because gtest's ASSERT_* macros can only be used in functions
  // returning void.
  if (!sunucu || !esi) throw std::runtime_error("uç nokta kurulamadı");
  // The result is taken before either endpoint is closed, so closing cannot change it.
  auto sonuc = c.calistir(esi->baglan((*sunucu)->yerel_adres()), 10s);
  (*sunucu)->kapat(0, "");
  esi->uc_nokta->kapat(0, "");
  return sonuc;
}

}  // namespace

// Two calls must give different keys. Only a's certificate is checked field by field, along with
// its transport settings' 15 s idle timeout and 2 s keep-alive.
TEST(TasimaTls, HerSunucuAyariYeniBirAnahtarVeOmbrySertifikasiUretir) {
  auto a = sunucu_ayari(ekran::ALPN);
  auto b = sunucu_ayari(ekran::ALPN);
  ASSERT_TRUE(a && b);
  auto oa = ozet(a->sertifika());
  auto ob = ozet(b->sertifika());
  EXPECT_NE(oa.anahtar_kimligi, ob.anahtar_kimligi);
  EXPECT_EQ(oa.dns, "ombry");
  EXPECT_EQ(oa.algoritma, GNUTLS_PK_ECDSA);
  EXPECT_EQ(oa.bit, 256u);
  EXPECT_TRUE(oa.kendinden_imzali);
  EXPECT_EQ(oa.imza, GNUTLS_SIGN_ECDSA_SHA256);
  EXPECT_EQ(a->tasima->bosta_kalma, 15000ms);
  EXPECT_EQ(a->tasima->canli_tutma, 2000ms);
}

TEST(TasimaTls, SertifikayaAitOlmayanAnahtarReddedilir) {
  auto simdi = std::chrono::system_clock::now();
  auto bir = sertifika_uret("ombry", simdi - 1h, simdi + 24h);
  auto iki = sertifika_uret("ombry", simdi - 1h, simdi + 24h);
  ASSERT_TRUE(bir && iki);
  // The certificate of one pair with the key of the other; sunucu_ayari must fail, and its message
  // must carry the TLS prefix.
  auto ayar = sunucu_ayari(ekran::ALPN, SertifikaCifti{bir->sertifika, iki->anahtar});
  ASSERT_FALSE(ayar);
  EXPECT_TRUE(ayar.error().mesaj.starts_with("TLS ayarı kurulamadı: ")) << ayar.error().mesaj;
}

// Both cable builders keep the very object `t` (pointer equality), not a copy, while each
// tasima_ayari() call makes a new object.
TEST(TasimaTls, KabloAyarlariVerilenTasimaAyariniTutar) {
  auto t = tasima_ayari();
  t->ilk_mtu = t->en_kucuk_mtu = 15000;
  t->mtu_kesfi = false;
  auto s = kablo_sunucu_ayari(ekran::ALPN, t);
  auto i = kablo_istemci_ayari(ekran::ALPN, t);
  ASSERT_TRUE(s && i);
  EXPECT_EQ(s->tasima.get(), t.get());
  EXPECT_EQ(i->tasima.get(), t.get());
  EXPECT_NE(tasima_ayari().get(), tasima_ayari().get());
}

// The client trusts no certificate and distrusts none: it only needs the server to hold the key.
TEST(TasimaTls, IstemciHerSertifikayiKabulEder) {
  auto simdi = std::chrono::system_clock::now();
  struct Satir {
    const char* ne;
    const char* ad;
    ortak::DuvarZamani baslangic, bitis;
  };
  // Each row is a certificate a checking client would reject: expired, wrongly named, or not yet
  // valid. Each must still connect.
  const Satir tablo[] = {
      {"süresi dolmuş", "ombry", simdi - 48h, simdi - 24h},
      {"başka adlı", "baska.example", simdi - 1h, simdi + 24h},
      {"henüz geçerli değil", "ombry", simdi + 24h, simdi + 48h},
  };
  // One Calistirici serves every row; each attempt makes and closes its own endpoints.
  Calistirici c;
  for (auto& s : tablo) {
    auto cift = sertifika_uret(s.ad, s.baslangic, s.bitis);
    ASSERT_TRUE(cift) << s.ne;
    auto ayar = sunucu_ayari(ekran::ALPN, *cift);
    ASSERT_TRUE(ayar) << s.ne;
    auto sonuc = baglanmayi_dene(c, *ayar);
    EXPECT_TRUE(sonuc) << s.ne << ": " << (sonuc ? "" : sonuc.error().mesaj);
  }
}

// Any certificate is accepted, but the server must prove it holds that certificate's key.
TEST(TasimaTls, IstemciSertifikaninAnahtariniTutmayanSunucuyuReddeder) {
  auto simdi = std::chrono::system_clock::now();
  auto bir = sertifika_uret("ombry", simdi - 1h, simdi + 24h);
  auto iki = sertifika_uret("ombry", simdi - 1h, simdi + 24h);
  ASSERT_TRUE(bir && iki);
  Calistirici c;
  // The matching key runs first, so a failure only in the false round comes from the mismatch and
  // not from the hand-made setup.
  for (bool dogru_anahtar : {true, false}) {
    auto tls = sahte_sunucu(bir->sertifika, dogru_anahtar ? bir->anahtar : iki->anahtar);
    // Built straight from the hand-made TlsSunucu with fresh transport settings, so sunucu_ayari's
    // own key check is never reached.
    auto sonuc = baglanmayi_dene(c, SunucuAyari{tls, tasima_ayari()});
    EXPECT_EQ(bool(sonuc), dogru_anahtar) << (sonuc ? "" : sonuc.error().mesaj);
  }
}

TEST(TasimaTls, BaskaYaDaHicAlpnSunanIstemciReddedilir) {
  Calistirici c;
  // One server/client pair is kept across all rounds, so the final check sees whatever the server
  // queued.
  auto u = UcCifti::kur(c.yurutucu());
  // A different protocol, a near-miss name, and no ALPN at all.
  for (std::string alpn : {"h3", "ombry-dizoved/2", ""}) {
    auto esi = TestEsi::kur(c.yurutucu(), TestEsiAyari{.alpn = alpn});
    ASSERT_TRUE(esi);
    auto sonuc = c.calistir(esi->baglan(u->sunucu->yerel_adres()), 10s);
    ASSERT_FALSE(sonuc) << "'" << alpn << "'";
    // CRYPTO_ERROR with TLS alert 120, no_application_protocol.
    EXPECT_NE(sonuc.error().mesaj.find("0x178"), std::string::npos) << sonuc.error().mesaj;
    // Each test peer's endpoint is closed before the next round.
    esi->uc_nokta->kapat(0, "");
  }
  // None of them reached the accept queue: the first connection there is a proper one.
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await u->bagla();
    // Equal channel bindings on both sides show the accepted connection is the one bagla opened.
    EXPECT_EQ(b.sunucu->kanal_bagi(), b.istemci->kanal_bagi());
  }(), 10s);
}

TEST(TasimaTls, KanalBagiElSikismadanOnceHata) {
  // The exporter fails before the handshake is done; the binding must not be 32 zero bytes then.
  auto ayar = sunucu_ayari(ekran::ALPN);
  ASSERT_TRUE(ayar);
  // A zeroed conn_ref is enough here: the session is only opened and is never fed a packet.
  ngtcp2_crypto_conn_ref ref{};
  auto oturum = TlsOturumu::ac(*ayar->tls, &ref, true);
  ASSERT_TRUE(oturum);
  auto bag = oturum->kanal_bagi();
  ASSERT_FALSE(bag);
  EXPECT_TRUE(bag.error().mesaj.starts_with("kanal bağı alınamadı")) << bag.error().mesaj;
}
