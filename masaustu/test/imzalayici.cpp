/*
 * Makes a fresh Ed25519 key pair and a random 8-byte key id for each object, and writes them in
 * minisign's text formats. The constructor throws when sodium_init fails, so every other member
 * can assume that libsodium is ready. A signature file holds two detached signatures made with the
 * same secret key: the first over the message, or over its BLAKE2b-512 hash, and a global one over
 * that first signature followed by the trusted comment.
 */
#include "masaustu/test/imzalayici.hpp"

#include <sodium.h>

#include <cctype>
#include <stdexcept>

#include <fmt/format.h>

#include "ortak/onaltilik.hpp"

namespace masaustu::test {

std::string base64(std::string_view veri) {
  // The length from sodium_base64_encoded_len counts the NUL that sodium_bin2base64 writes, so 3
  // input bytes give 4 characters plus 1.
  std::string r(sodium_base64_encoded_len(veri.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(r.data(), r.size(), reinterpret_cast<const unsigned char*>(veri.data()), veri.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  r.resize(r.size() - 1);  // the terminating NUL
  return r;
}

namespace {

// Copies the raw bytes of any contiguous array of byte-sized elements into a string, so key, id
// and signature parts can be joined with +.
std::string baytlar(const auto& dizi) { return std::string(reinterpret_cast<const char*>(dizi.data()), dizi.size()); }

}  // namespace

Imzalayici::Imzalayici() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  crypto_sign_keypair(acik_.data(), gizli_.data());
  randombytes_buf(kimlik.data(), kimlik.size());
}

std::string Imzalayici::acik_anahtar_dosyasi() const {
  // minisign shows the key id as a number stored little-endian.
  std::array<std::uint8_t, 8> ters;
  for (std::size_t i = 0; i < 8; ++i) ters[i] = kimlik[7 - i];
  auto id = ortak::onaltilik_yaz(ters);
  for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The key blob is the tag "Ed", then the 8 id bytes as stored, then the 32 public-key bytes: 42
  // bytes in all.
  return fmt::format("untrusted comment: minisign public key {}\n{}\n", id, base64("Ed" + baytlar(kimlik) + baytlar(acik_)));
}

std::string Imzalayici::acik_anahtar_base64() const { return base64(acik_anahtar_dosyasi()); }

std::string Imzalayici::imzala(std::string_view veri, bool on_ozetli, std::string_view guvenilir_yorum) const {
  std::string ileti(veri);
  if (on_ozetli) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> ozet;
    crypto_generichash(ozet.data(), ozet.size(), reinterpret_cast<const unsigned char*>(veri.data()), veri.size(),
                       nullptr, 0);
    ileti = baytlar(ozet);
  }
  std::array<std::uint8_t, 64> imza, genel;
  crypto_sign_detached(imza.data(), nullptr, reinterpret_cast<const unsigned char*>(ileti.data()), ileti.size(),
                       gizli_.data());
  // The trusted comment is appended to the signature bytes with no separator, so changing the
  // comment breaks the global signature.
  auto kapsam = baytlar(imza) + std::string(guvenilir_yorum);
  crypto_sign_detached(genel.data(), nullptr, reinterpret_cast<const unsigned char*>(kapsam.data()), kapsam.size(),
                       gizli_.data());
  return fmt::format("untrusted comment: signature from minisign secret key\n{}\ntrusted comment: {}\n{}\n",
                     base64(std::string(on_ozetli ? "ED" : "Ed") + baytlar(kimlik) + baytlar(imza)), guvenilir_yorum,
                     base64(baytlar(genel)));
}

}  // namespace masaustu::test
