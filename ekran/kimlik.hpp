#pragma once
// This PC's long-lived Ed25519 identity, the handshake signatures and the pairing code.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ekran/turler.hpp"
#include "ortak/depo_dosyasi.hpp"
#include "ortak/hata.hpp"

namespace ekran {

using KanalBagi = std::array<std::uint8_t, 32>;
using Tohum = std::array<std::uint8_t, 32>;

inline constexpr std::string_view ROL_HOST = "host";
inline constexpr std::string_view ROL_TABLET = "tablet";

// An Ed25519 signing key and its public key. Loaded once per host start and shared read-only by the
// listener and every session; the secret is wiped when the last copy goes.
class Kimlik {
 public:
  explicit Kimlik(const Tohum& tohum);
  Kimlik(const Kimlik&);
  Kimlik& operator=(const Kimlik&);
  ~Kimlik();

  const AcikAnahtar& acik() const { return acik_; }
  const Tohum& tohum() const { return tohum_; }

 private:
  friend std::vector<std::uint8_t> imzala(const Kimlik&, std::string_view, const KanalBagi&);
  Tohum tohum_{};
  std::array<std::uint8_t, 64> gizli_{};  // libsodium's form: seed followed by the public key
  AcikAnahtar acik_{};
};

// A new identity from the system's cryptographic random source.
Kimlik kimlik_uret();

// Loads kimlik.hex (64 hex digits of the seed, either case, white space around them allowed), opened
// without following a link in its place. A missing file is replaced by a new identity silently. A damaged
// one, or anything else standing in its place, is kept aside first (ortak::bozugu_sakla), then replaced,
// and `uyar` hears the line that tells the user. The new file is written owner-only and atomically into
// the folder of `yer` (given by path, it is created with its parents). Errors: the system's text when
// the folder or the file cannot be written; "kimlik.hex kenara alınamadı: …" when a damaged file cannot
// be kept aside (it is left as it is).
ortak::Sonuc<Kimlik> kimlik_yukle(const ortak::DosyaYeri& yer, const std::function<void(std::string)>& uyar = {});

// Ed25519 signature (64 bytes) over prefix ‖ role ‖ ":" ‖ binding.
std::vector<std::uint8_t> imzala(const Kimlik& kimlik, std::string_view rol, const KanalBagi& bag);

// False for a key that is not a valid point, a signature that is not 64 bytes, or a signature that does
// not verify over the same text; never an error.
bool imza_dogrula(const AcikAnahtar& acik, std::string_view rol, const KanalBagi& bag,
                  std::span<const std::uint8_t> imza);

// The six digits both screens show, "ddd ddd". The host key always goes first, on both sides.
std::string eslesme_kodu(const AcikAnahtar& host, const AcikAnahtar& tablet, const KanalBagi& bag);

}  // namespace ekran
