/*
 * Reads minisign public keys and signatures from their text, or from that text wrapped in base64,
 * into fixed-size fields, and verifies packages against them. Dogrulayici is built from a key and
 * a signature, fed the package in order through ekle, and then bitir is called once. bitir
 * compares key ids, checks the package signature and then checks the global signature over that
 * signature and the trusted comment. dogrula runs the same steps on a single piece.
 */
#include "masaustu/minisign.hpp"

#include <cstring>
#include <optional>
#include <vector>

namespace masaustu::minisign {

namespace {

constexpr std::string_view GUVENSIZ = "untrusted comment: ";
constexpr std::string_view GUVENILIR = "trusted comment: ";

// Decodes standard base64 with no characters ignored; if decoding stops before the end of the
// input (son short of the end), the result is none. The output buffer is the input's length, which
// is always enough room.
std::optional<std::string> base64_coz(std::string_view s) {
  if (sodium_init() < 0) return std::nullopt;
  std::string r(s.size(), '\0');
  std::size_t n = 0;
  const char* son = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(r.data()), r.size(), s.data(), s.size(), nullptr, &n, &son,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      son != s.data() + s.size())
    return std::nullopt;
  r.resize(n);
  return r;
}

// The lines of a file: "\n" ends a line, a "\r" before it is dropped, a last empty line is none.
std::vector<std::string_view> satirlar(std::string_view s) {
  std::vector<std::string_view> r;
  // Examples: "a\r\nb\n" gives ["a","b"], and "a\n\nb" gives ["a","","b"].
  while (!s.empty()) {
    auto i = s.find('\n');
    auto satir = s.substr(0, i);
    if (satir.ends_with('\r')) satir.remove_suffix(1);
    r.push_back(satir);
    if (i == std::string_view::npos) break;
    s.remove_prefix(i + 1);
  }
  return r;
}

// The file's text as given, or decoded from base64 when it does not start as a minisign file does.
std::optional<std::string> dosya_metni(std::string_view metin) {
  // Text that already starts with the untrusted-comment line is taken as it is.
  if (metin.starts_with(GUVENSIZ)) return std::string(metin);
  auto s = metin;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  auto cozulen = base64_coz(s);
  if (!cozulen || !cozulen->starts_with(GUVENSIZ)) return std::nullopt;
  return cozulen;
}

// The caller must pass at least N bytes; every call here passes a substring or string whose length
// was already checked.
template <std::size_t N>
void kopyala(std::array<std::uint8_t, N>& hedef, std::string_view kaynak) {
  std::memcpy(hedef.data(), kaynak.data(), N);
}

}  // namespace

ortak::Sonuc<AcikAnahtar> acik_anahtar_oku(std::string_view metin) {
  std::string_view satir = metin;
  std::optional<std::string> dosya;
  // Text starting with "RW" is taken as the key line itself; any other text must be a file of
  // exactly two lines, with the key on the second.
  if (!metin.starts_with("RW")) {
    dosya = dosya_metni(metin);
    if (!dosya) return ortak::hata("güncelleme anahtarı okunamadı");
    auto s = satirlar(*dosya);
    if (s.size() != 2) return ortak::hata("güncelleme anahtarı okunamadı");
    satir = s[1];
  } else {
    while (!satir.empty() && (satir.back() == '\n' || satir.back() == '\r')) satir.remove_suffix(1);
  }
  auto b = base64_coz(satir);
  // 42 bytes: the two bytes "Ed", an 8-byte key id and the 32-byte key, at the offsets read below.
  if (!b || b->size() != 42 || !b->starts_with("Ed")) return ortak::hata("güncelleme anahtarı okunamadı");
  AcikAnahtar a;
  kopyala(a.kimlik, std::string_view(*b).substr(2, 8));
  kopyala(a.anahtar, std::string_view(*b).substr(10, 32));
  return a;
}

ortak::Sonuc<Imza> imza_oku(std::string_view metin) {
  auto bozuk = [](std::string_view neden) { return ortak::hata("imza okunamadı", neden); };
  auto dosya = dosya_metni(metin);
  if (!dosya) return bozuk("minisign imzası değil");
  auto s = satirlar(*dosya);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  if (s.size() != 4) return bozuk("satır sayısı yanlış");
  if (!s[2].starts_with(GUVENILIR)) return bozuk("güvenilir yorum yok");
  auto ana = base64_coz(s[1]);
  // 74 bytes: a 2-byte type, an 8-byte key id and the 64-byte signature.
  if (!ana || ana->size() != 74) return bozuk("imza satırı bozuk");
  Imza i;
  auto tur = std::string_view(*ana).substr(0, 2);
  if (tur == "ED")
    i.on_ozetli = true;
  else if (tur != "Ed")
    return bozuk("bilinmeyen imza türü");
  kopyala(i.kimlik, std::string_view(*ana).substr(2, 8));
  kopyala(i.imza, std::string_view(*ana).substr(10, 64));
  i.guvenilir_yorum = std::string(s[2].substr(GUVENILIR.size()));
  auto genel = base64_coz(s[3]);
  if (!genel || genel->size() != 64) return bozuk("genel imza satırı bozuk");
  kopyala(i.genel_imza, *genel);
  return i;
}

namespace {

// Ed25519 with the message's hash already taken: h = SHA-512(R ‖ A ‖ M) reduced, then [S]B - [h]A
// must encode to R. S must be below the group order and R a point of the prime-order group, as
// libsodium's own check asks; the key must be one too (scalar multiplication refuses it otherwise).
bool ed25519_dogrula(const std::array<std::uint8_t, 64>& imza, crypto_hash_sha512_state& ozet,
                     const std::array<std::uint8_t, 32>& anahtar) {
  const std::uint8_t* r = imza.data();
  const std::uint8_t* s = imza.data() + 32;
  std::array<std::uint8_t, 64> genis{};
  std::array<std::uint8_t, 32> indirgenmis{};
  std::memcpy(genis.data(), s, 32);
  crypto_core_ed25519_scalar_reduce(indirgenmis.data(), genis.data());
  // Reducing S changes it exactly when S is at least the group order, so any difference rejects
  // the signature.
  if (sodium_memcmp(indirgenmis.data(), s, 32) != 0) return false;  // S >= L
  if (crypto_core_ed25519_is_valid_point(r) != 1) return false;
  std::array<std::uint8_t, 64> h64{};
  std::array<std::uint8_t, 32> h{}, sb{}, ha{}, fark{};
  // Finalizing uses up the state that the constructor started with R and A and that ekle fed with
  // the package.
  crypto_hash_sha512_final(&ozet, h64.data());
  crypto_core_ed25519_scalar_reduce(h.data(), h64.data());
  if (crypto_scalarmult_ed25519_base_noclamp(sb.data(), s) != 0) return false;
  if (crypto_scalarmult_ed25519_noclamp(ha.data(), h.data(), anahtar.data()) != 0) return false;
  if (crypto_core_ed25519_sub(fark.data(), sb.data(), ha.data()) != 0) return false;
  return sodium_memcmp(fark.data(), r, 32) == 0;
}

}  // namespace

// A libsodium start-up failure is only recorded here; hashing still begins, and bitir refuses the
// signature.
Dogrulayici::Dogrulayici(const AcikAnahtar& anahtar, const Imza& imza)
    : anahtar_(anahtar), imza_(imza), hazir_(sodium_init() >= 0) {
  if (imza_.on_ozetli) {
    crypto_generichash_init(&blake2b_, nullptr, 0, crypto_generichash_BYTES_MAX);
  } else {
    crypto_hash_sha512_init(&sha512_);
    // The first 32 bytes of the signature are R, so the hash input runs R, then A, then the
    // package.
    crypto_hash_sha512_update(&sha512_, imza_.imza.data(), 32);
    crypto_hash_sha512_update(&sha512_, anahtar_.anahtar.data(), anahtar_.anahtar.size());
  }
}

void Dogrulayici::ekle(std::string_view parca) {
  auto* p = reinterpret_cast<const unsigned char*>(parca.data());
  if (imza_.on_ozetli)
    crypto_generichash_update(&blake2b_, p, parca.size());
  else
    crypto_hash_sha512_update(&sha512_, p, parca.size());
}

ortak::Sonuc<> Dogrulayici::bitir() {
  if (!hazir_) return ortak::hata("imza geçersiz");
  if (imza_.kimlik != anahtar_.kimlik) return ortak::hata("imza başka bir anahtarın");
  bool gecerli;
  if (imza_.on_ozetli) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> ozet{};
    crypto_generichash_final(&blake2b_, ozet.data(), ozet.size());
    // In "ED" form the 64-byte BLAKE2b hash is the message that the standard detached check
    // verifies.
    gecerli = crypto_sign_verify_detached(imza_.imza.data(), ozet.data(), ozet.size(), anahtar_.anahtar.data()) == 0;
  } else {
    gecerli = ed25519_dogrula(imza_.imza, sha512_, anahtar_.anahtar);
  }
  if (!gecerli) return ortak::hata("imza geçersiz");
  // The global signature covers the 64 signature bytes followed by the trusted comment's text.
  std::string genel(reinterpret_cast<const char*>(imza_.imza.data()), imza_.imza.size());
  genel += imza_.guvenilir_yorum;
  if (crypto_sign_verify_detached(imza_.genel_imza.data(), reinterpret_cast<const unsigned char*>(genel.data()),
                                  genel.size(), anahtar_.anahtar.data()) != 0)
    return ortak::hata("güvenilir yorumun imzası geçersiz");
  return {};
}

ortak::Sonuc<> dogrula(const AcikAnahtar& anahtar, const Imza& imza, std::string_view veri) {
  Dogrulayici d(anahtar, imza);
  d.ekle(veri);
  return d.bitir();
}

}  // namespace masaustu::minisign
