#include "ekran/kimlik.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "ekran/etiketler.hpp"
#include "ortak/depo_dosyasi.hpp"
#include "ortak/dosya.hpp"
#include "ortak/onaltilik.hpp"
#include "ortak/utf8.hpp"

namespace ekran {

namespace fs = std::filesystem;

namespace {

void sodyum_hazirla() {
  // sodium_init is idempotent and thread-safe; without it the random source is not ready.
  static const bool hazir = [] {
    if (sodium_init() < 0) std::abort();
    return true;
  }();
  (void)hazir;
}

// prefix ‖ role ‖ ":" ‖ binding: 56 bytes for the host, 58 for the tablet.
std::string imzali_metin(std::string_view rol, const KanalBagi& bag) {
  std::string m;
  m.reserve(IMZA_ONEKI.size() + rol.size() + 1 + bag.size());
  m.append(IMZA_ONEKI).append(rol).append(1, ':');
  m.append(reinterpret_cast<const char*>(bag.data()), bag.size());
  return m;
}

}  // namespace

Kimlik::Kimlik(const Tohum& tohum) : tohum_(tohum) {
  sodyum_hazirla();
  crypto_sign_seed_keypair(acik_.data(), gizli_.data(), tohum_.data());
}

Kimlik::Kimlik(const Kimlik&) = default;
Kimlik& Kimlik::operator=(const Kimlik&) = default;

Kimlik::~Kimlik() {
  sodium_memzero(tohum_.data(), tohum_.size());
  sodium_memzero(gizli_.data(), gizli_.size());
}

Kimlik kimlik_uret() {
  sodyum_hazirla();
  Tohum tohum;
  randombytes_buf(tohum.data(), tohum.size());
  Kimlik k(tohum);
  sodium_memzero(tohum.data(), tohum.size());
  return k;
}

ortak::Sonuc<Kimlik> kimlik_yukle(const ortak::DosyaYeri& yer, const std::function<void(std::string)>& uyar) {
  auto okunan = ortak::depo_oku(yer);
  if (okunan && *okunan && ortak::utf8_gecerli(**okunan)) {
    auto baytlar = ortak::onaltilik_oku(ortak::bosluk_kirp(**okunan));
    if (baytlar && baytlar->size() == 32) {
      Tohum tohum;
      std::copy(baytlar->begin(), baytlar->end(), tohum.begin());
      sodium_memzero(baytlar->data(), baytlar->size());
      sodium_memzero((*okunan)->data(), (*okunan)->size());
      return Kimlik(tohum);
    }
  }
  // A damaged identity is the only way back to the tablets paired with it: it goes aside before a
  // new one takes its place, and stays where it is when that fails.
  std::optional<std::string> uyari;
  if (!okunan || *okunan) {
    auto b = ortak::bozugu_sakla(yer, okunan, "yeni kimlik oluşturuldu");
    if (!b.kopya) return ortak::hata(ortak::Hata::sebepli(yer.ad() + " kenara alınamadı", b.kopya.error()));
    uyari = std::move(b.uyari);
  }
  if (okunan && *okunan) sodium_memzero((*okunan)->data(), (*okunan)->size());
  // Folders it creates are the owner's alone, like the data folder that holds them.
  if (!yer.acik()) {
    if (auto r = ortak::klasor_olustur(yer.yol().parent_path(), fs::perms::owner_all); !r) return ortak::hata(r.error());
  }
  auto klasor = yer.klasor_ac();
  if (!klasor) return ortak::hata(klasor.error());
  auto yeni = kimlik_uret();
  auto hex = ortak::onaltilik_yaz(yeni.tohum());
  // The seed is the PC's secret: only its owner may read it.
  auto r = ortak::klasorde_atomik_yaz(klasor->fd(), yer.ad(), hex, fs::perms::owner_read | fs::perms::owner_write);
  sodium_memzero(hex.data(), hex.size());
  if (!r) return ortak::hata(r.error());
  if (uyari && uyar) uyar(std::move(*uyari));
  return yeni;
}

std::vector<std::uint8_t> imzala(const Kimlik& kimlik, std::string_view rol, const KanalBagi& bag) {
  auto metin = imzali_metin(rol, bag);
  std::vector<std::uint8_t> imza(crypto_sign_BYTES);
  crypto_sign_detached(imza.data(), nullptr, reinterpret_cast<const unsigned char*>(metin.data()), metin.size(),
                       kimlik.gizli_.data());
  return imza;
}

bool imza_dogrula(const AcikAnahtar& acik, std::string_view rol, const KanalBagi& bag,
                  std::span<const std::uint8_t> imza) {
  if (imza.size() != crypto_sign_BYTES) return false;
  sodyum_hazirla();
  auto metin = imzali_metin(rol, bag);
  // Also refuses keys that are not canonical points and scalars that are not reduced.
  return crypto_sign_verify_detached(imza.data(), reinterpret_cast<const unsigned char*>(metin.data()), metin.size(),
                                     acik.data()) == 0;
}

std::string eslesme_kodu(const AcikAnahtar& host, const AcikAnahtar& tablet, const KanalBagi& bag) {
  std::array<std::uint8_t, KOD_ONEKI.size() + 32 * 3> girdi;
  auto it = std::copy(KOD_ONEKI.begin(), KOD_ONEKI.end(), girdi.begin());
  it = std::copy(host.begin(), host.end(), it);
  it = std::copy(tablet.begin(), tablet.end(), it);
  std::copy(bag.begin(), bag.end(), it);
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> ozet;
  crypto_hash_sha256(ozet.data(), girdi.data(), girdi.size());
  std::uint32_t n = std::uint32_t{ozet[0]} << 24 | std::uint32_t{ozet[1]} << 16 | std::uint32_t{ozet[2]} << 8 |
                    std::uint32_t{ozet[3]};
  n %= 1'000'000;
  return fmt::format("{:03} {:03}", n / 1000, n % 1000);
}

}  // namespace ekran
