#pragma once
// minisign signatures over update packages: the public-key file, the signature file and the check
// of both signatures in it (the package's, in the legacy "Ed" form over the bytes or the "ED" form
// over their BLAKE2b-512 hash, and the global one over that signature and the trusted comment).
// A package is checked piece by piece as it is read, in either form, so it is never held whole.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ortak/hata.hpp"

namespace masaustu::minisign {

struct AcikAnahtar {
  std::array<std::uint8_t, 8> kimlik{};
  std::array<std::uint8_t, 32> anahtar{};
};

struct Imza {
  bool on_ozetli = false;  // "ED": the signature covers the BLAKE2b-512 hash of the package
  std::array<std::uint8_t, 8> kimlik{};
  std::array<std::uint8_t, 64> imza{};
  std::string guvenilir_yorum;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> genel_imza{};
};

// A public key from the key file's text, from its key line alone, or from the base64 of the file (as
// the configuration holds it). Error: "güncelleme anahtarı okunamadı".
ortak::Sonuc<AcikAnahtar> acik_anahtar_oku(std::string_view metin);

// A signature from the signature file's text or from its base64. Error: "imza okunamadı: {why}".
ortak::Sonuc<Imza> imza_oku(std::string_view metin);

// The check of one package fed in pieces, in order. "ED" hashes them with BLAKE2b-512; "Ed" with
// SHA-512 after the signature's R and the key, the hash Ed25519 itself takes, and the equation
// [S]B = R + [h]A is then checked with libsodium's group operations.
class Dogrulayici {
 public:
  Dogrulayici(const AcikAnahtar& anahtar, const Imza& imza);
  void ekle(std::string_view parca);
  // Once, after the last piece. Errors: "imza başka bir anahtarın" (key ids differ), "imza geçersiz"
  // (the package's signature does not verify), "güvenilir yorumun imzası geçersiz".
  ortak::Sonuc<> bitir();

 private:
  AcikAnahtar anahtar_;
  Imza imza_;
  bool hazir_;  // libsodium started
  crypto_generichash_state blake2b_;
  crypto_hash_sha512_state sha512_;
};

// Checks the signature of `veri` with the key, as Dogrulayici does with one piece.
ortak::Sonuc<> dogrula(const AcikAnahtar& anahtar, const Imza& imza, std::string_view veri);

}  // namespace masaustu::minisign
