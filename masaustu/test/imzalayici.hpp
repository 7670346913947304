#pragma once
// A minisign signer for tests: a key pair made at run time (no secret key is ever stored), its
// public-key file, and signature files in both forms.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace masaustu::test {

class Imzalayici {
 public:
  Imzalayici();

  // "untrusted comment: minisign public key {ID}\nRW...\n"
  std::string acik_anahtar_dosyasi() const;
  // The same file in base64, as the configuration holds it.
  std::string acik_anahtar_base64() const;
  // The signature file of `veri`: "ED" over its BLAKE2b-512 hash, or the legacy "Ed" over the bytes.
  std::string imzala(std::string_view veri, bool on_ozetli = true,
                     std::string_view guvenilir_yorum = "timestamp:1700000000\tfile:paket") const;

  std::array<std::uint8_t, 8> kimlik{};

 private:
  std::array<std::uint8_t, 32> acik_{};
  std::array<std::uint8_t, 64> gizli_{};
};

// The base64 of `veri` (standard alphabet, padded).
std::string base64(std::string_view veri);

}  // namespace masaustu::test
