/*
 * Tests the host's identity and the files that hold it. The first group of tests checks the pure
 * functions against fixed vectors: the public key derived from a seed, role-bound signatures over
 * a 32-byte channel binding, and the seven-character pairing code. The fixture-based tests run
 * kimlik_yukle against real files in a fresh temporary folder. They cover files that are accepted
 * as written, damaged files that are moved aside and replaced, a symlink in the file's place, a
 * backup that cannot be made, missing parent folders and a parent that is a file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ekran/kimlik.hpp"
#include "ortak/depo_dosyasi.hpp"
#include "ortak/dosya.hpp"
#include "ortak/onaltilik.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace ekran;
namespace fs = std::filesystem;

namespace {

// Parses hex into a fixed-size array; if the text does not parse to exactly N bytes it records a
// non-fatal failure that names the string and returns a zero-filled array, so the remaining checks
// still run.
template <std::size_t N>
std::array<std::uint8_t, N> hex(std::string_view s) {
  auto b = ortak::onaltilik_oku(s);
  std::array<std::uint8_t, N> a{};
  EXPECT_TRUE(b && b->size() == N) << s;
  if (b && b->size() == N) std::copy(b->begin(), b->end(), a.begin());
  return a;
}

// Variable-length form used for the 64-byte signatures below.
std::vector<std::uint8_t> hexv(std::string_view s) { return *ortak::onaltilik_oku(s); }

KanalBagi sayidan_bag(unsigned i) {  // i as a 32-byte big-endian number
  KanalBagi b{};
  // Only the last two bytes are set, so values up to 65535 give distinct bindings; for example,
  // 282 gives b[30] = 1, b[31] = 26 and every other byte zero.
  b[30] = static_cast<std::uint8_t>(i >> 8);
  b[31] = static_cast<std::uint8_t>(i);
  return b;
}

// RFC 8032 section 7.1, tests 1 and 2.
const auto TOHUM1 = hex<32>("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const auto ACIK1 = hex<32>("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const auto TOHUM2 = hex<32>("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
const auto ACIK2 = hex<32>("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");

// The bytes 0, 1, …, 31, which is the binding the expected signatures below were computed over.
KanalBagi sirali_bag() {
  KanalBagi b;
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

// Expected values computed outside this program with Python's `cryptography` (OpenSSL's Ed25519, which
// reproduces the RFC 8032 test 1 signature) and `hashlib`, binding = bytes(range(32)):
//   Ed25519PrivateKey.from_private_bytes(TOHUM1).sign(b"ombry-dizoved/imza/host:" + bag)
//   Ed25519PrivateKey.from_private_bytes(TOHUM2).sign(b"ombry-dizoved/imza/tablet:" + bag)
const auto HOST_IMZASI = hexv(
    "be0307de6ec1da70f820bc5df78106320f0202fc5328f388a79715ef6a423c5d"
    "51ad8323def288fe288de25ad80fdceb43d8df14fb8f1db426a22e8e365e2506");
const auto TABLET_IMZASI = hexv(
    "a4e0b8e750b8eb0ca98587e6674e7787d9c8525a80897e5b90ecdc34d8dd2768"
    "8121dc198a6537c82886306c29910e46678e0922c84939de510b5e5a4fd26c0b");

// Each test gets its own temporary folder; klasor is declared after gecici, so it is initialised
// from a folder that already exists.
class KimlikDosyasi : public ::testing::Test {
 protected:
  // Puts `icerik` into kimlik.hex and loads it.
  ortak::Sonuc<Kimlik> yazip_yukle(const std::string& icerik) {
    fs::create_directories(klasor);
    // A failed write comes back as the same Sonuc error type the load returns, so the caller
    // checks a single result.
    if (auto r = ortak::atomik_yaz(yol(), icerik); !r) return ortak::hata(r.error());
    return kimlik_yukle(yol());
  }
  fs::path yol() const { return klasor / "kimlik.hex"; }

  ortak::test::GeciciKlasor gecici;
  fs::path klasor = gecici.yol();
};

}  // namespace

TEST(Kimlik, TohumdanRfcAcikAnahtari) {
  // The derived public key must equal the published key for each seed.
  EXPECT_EQ(Kimlik(TOHUM1).acik(), ACIK1);
  EXPECT_EQ(Kimlik(TOHUM2).acik(), ACIK2);
}

TEST(Kimlik, ImzaBagimsizHesapla) {
  auto bag = sirali_bag();
  // The host signature is compared byte for byte because the value is fixed by the seed and the
  // message; the tablet signature is checked only through verification.
  EXPECT_EQ(imzala(Kimlik(TOHUM1), ROL_HOST, bag), HOST_IMZASI);
  EXPECT_TRUE(imza_dogrula(ACIK2, ROL_TABLET, bag, TABLET_IMZASI));
  EXPECT_TRUE(imza_dogrula(ACIK1, ROL_HOST, bag, HOST_IMZASI));
}

TEST(Kimlik, ImzaYalnizAyniRolVeBagIleGecer) {
  Kimlik k = kimlik_uret();
  auto bag = sirali_bag();
  auto imza = imzala(k, ROL_HOST, bag);
  ASSERT_EQ(imza.size(), 64u);
  EXPECT_TRUE(imza_dogrula(k.acik(), ROL_HOST, bag, imza));
  // Each of these checks changes exactly one input (role, binding or key) relative to the accepted
  // call above.
  EXPECT_FALSE(imza_dogrula(k.acik(), ROL_TABLET, bag, imza));
  EXPECT_FALSE(imza_dogrula(k.acik(), ROL_HOST, sayidan_bag(1), imza));
  EXPECT_FALSE(imza_dogrula(ACIK1, ROL_HOST, bag, imza));

  auto bozuk = imza;
  // Flips the lowest bit of a single byte inside the signature.
  bozuk[10] ^= 1;
  EXPECT_FALSE(imza_dogrula(k.acik(), ROL_HOST, bag, bozuk));

  std::vector<std::uint8_t> uzun(65);
  std::copy(imza.begin(), imza.end(), uzun.begin());
  // Signatures of 63, 65 and 0 bytes must all fail; the 65-byte one is the valid signature
  // followed by a zero byte.
  EXPECT_FALSE(imza_dogrula(k.acik(), ROL_HOST, bag, std::span(imza).first(63)));
  EXPECT_FALSE(imza_dogrula(k.acik(), ROL_HOST, bag, uzun));
  EXPECT_FALSE(imza_dogrula(k.acik(), ROL_HOST, bag, {}));
}

TEST(Kimlik, NoktaOlmayanAnahtarVeIndirgenmemisSkalerGecmez) {
  auto bag = sirali_bag();
  auto imza = imzala(Kimlik(TOHUM1), ROL_HOST, bag);
  // y = 2 is not the y of any point on the curve.
  AcikAnahtar nokta_degil{};
  nokta_degil[0] = 2;
  EXPECT_FALSE(imza_dogrula(nokta_degil, ROL_HOST, bag, imza));
  // S + L (the group order) verifies in a lax check but is not canonical.
  const auto L = hex<32>("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  auto genis = imza;
  unsigned elde = 0;
  // Adds L to S (signature bytes 32–63) as 32-byte little-endian numbers, carrying from each byte
  // into the next.
  for (std::size_t i = 0; i < 32; ++i) {
    unsigned t = genis[32 + i] + L[i] + elde;
    genis[32 + i] = static_cast<std::uint8_t>(t);
    elde = t >> 8;
  }
  // No carry out of the top byte means S + L still fits in 32 bytes, so the altered signature
  // keeps its 64-byte length.
  ASSERT_EQ(elde, 0u);
  EXPECT_FALSE(imza_dogrula(ACIK1, ROL_HOST, bag, genis));
}

TEST(Kimlik, EslesmeKoduBagimsizHesapla) {
  // sha256(b"ombry-dizoved/kod/" + host + tablet + bag), first four bytes big-endian mod 10**6, "%03d %03d",
  // computed with Python's hashlib. The bindings 282 and 416 (32-byte big-endian) were searched for
  // codes with leading zeros in either half.
  struct Durum { AcikAnahtar host, tablet; KanalBagi bag; const char* kod; };
  const std::vector<Durum> tablo{
      {ACIK1, ACIK2, sirali_bag(), "548 768"},
      {ACIK2, ACIK1, sirali_bag(), "991 441"},  // the host key always goes first
      {ACIK1, ACIK2, sayidan_bag(282), "000 398"},
      {ACIK1, ACIK2, sayidan_bag(416), "106 005"},
  };
  // Each row pins the exact code; the second row swaps the keys and must give a different code.
  for (auto& d : tablo) EXPECT_EQ(eslesme_kodu(d.host, d.tablet, d.bag), d.kod);
}

TEST(Kimlik, EslesmeKoduHepYediKarakter) {
  // Every binding from 0 to 1999 must give three digits, a space and three digits, so leading
  // zeros are kept in both halves.
  for (unsigned i = 0; i < 2000; ++i) {
    auto kod = eslesme_kodu(ACIK1, ACIK2, sayidan_bag(i));
    ASSERT_EQ(kod.size(), 7u) << kod;
    for (std::size_t j = 0; j < 7; ++j) {
      if (j == 3) ASSERT_EQ(kod[j], ' ') << kod;
      else ASSERT_TRUE(kod[j] >= '0' && kod[j] <= '9') << kod;
    }
  }
}

// Accepted files include uppercase hex, a trailing LF or CRLF, and surrounding white space; after
// loading, the file still holds exactly the bytes written, so a readable file is never rewritten.
TEST_F(KimlikDosyasi, OkunanDosyaDegismez) {
  const std::string dogru = ortak::onaltilik_yaz(TOHUM1);
  std::string buyuk = dogru;
  for (auto& c : buyuk) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::string> icerikler{dogru, buyuk, dogru + "\n", dogru + "\r\n", "  \t" + dogru + " \n",
                                           "\xE3\x80\x80" + dogru};  // ideographic space is white space too
  for (auto& icerik : icerikler) {
    auto k = yazip_yukle(icerik);
    ASSERT_TRUE(k) << k.error().mesaj;
    EXPECT_EQ(k->acik(), ACIK1) << icerik;
    EXPECT_EQ(*ortak::dosya_oku(yol()), icerik);
  }
}

TEST_F(KimlikDosyasi, BozukDosyaKenaraAlinipYeniKimlikleDegisir) {
  const std::string dogru = ortak::onaltilik_yaz(TOHUM1);
  const std::vector<std::string> icerikler{
      dogru.substr(0, 62), dogru + "ab", dogru.substr(0, 63) + "g", dogru.substr(0, 63), "", "\xFF" + dogru,
      dogru.substr(0, 32) + " " + dogru.substr(32)};
  std::vector<std::string> kopyalar;
  for (auto& icerik : icerikler) {
    fs::create_directories(klasor);
    ASSERT_TRUE(ortak::atomik_yaz(yol(), icerik));
    std::vector<std::string> uyarilar;
    auto k = kimlik_yukle(yol(), [&](std::string s) { uyarilar.push_back(std::move(s)); });
    ASSERT_TRUE(k) << k.error().mesaj;
    auto yazilan = *ortak::dosya_oku(yol());
    // The replacement holds exactly 64 lowercase hex digits of the new seed.
    EXPECT_EQ(yazilan, ortak::onaltilik_yaz(k->tohum())) << icerik;
    EXPECT_EQ(yazilan.size(), 64u);
    EXPECT_EQ(yazilan.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(k->acik(), ACIK1);
    // The damaged file went aside, owner-only, under a name of its own, before it was replaced.
    auto kopya = kopyalar.empty() ? std::string("kimlik.hex.bozuk") : fmt::format("kimlik.hex.bozuk.{}", kopyalar.size() + 1);
    kopyalar.push_back(kopya);
    EXPECT_EQ(uyarilar, std::vector<std::string>{fmt::format(
                            "kimlik.hex okunamadı; yeni kimlik oluşturuldu; dosya {} olarak saklandı", kopya)});
    EXPECT_EQ(ortak::dosya_oku(klasor / kopya).value_or("<yok>"), icerik);
    // The permission bits must be exactly owner read and write.
    EXPECT_EQ(fs::status(klasor / kopya).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    uyarilar.clear();
    // Loading the replacement again must give the same key and no warning.
    auto tekrar = kimlik_yukle(yol(), [&](std::string s) { uyarilar.push_back(std::move(s)); });
    ASSERT_TRUE(tekrar);
    EXPECT_EQ(tekrar->acik(), k->acik());
    EXPECT_TRUE(uyarilar.empty());
  }
  // The folder holds kimlik.hex plus one backup per case: 1 + 7 = 8 entries.
  EXPECT_EQ(std::distance(fs::directory_iterator(klasor), {}), 1 + icerikler.size());
}

TEST_F(KimlikDosyasi, YerineKonanBaglantiIzlenmez) {
  // A link in place of kimlik.hex to a valid seed elsewhere: neither that seed is taken nor the
  // file it points at written.
  const std::string dogru = ortak::onaltilik_yaz(TOHUM1);
  fs::create_directories(klasor / "dis");
  ASSERT_TRUE(ortak::atomik_yaz(klasor / "dis" / "tohum", dogru));
  fs::create_symlink(klasor / "dis" / "tohum", yol());
  std::vector<std::string> uyarilar;
  auto k = kimlik_yukle(yol(), [&](std::string s) { uyarilar.push_back(std::move(s)); });
  ASSERT_TRUE(k) << k.error().mesaj;
  EXPECT_NE(k->acik(), ACIK1);
  EXPECT_EQ(*ortak::dosya_oku(klasor / "dis" / "tohum"), dogru);
  // symlink_status does not follow links, so a regular file here shows that the link itself was
  // replaced.
  EXPECT_EQ(fs::symlink_status(yol()).type(), fs::file_type::regular);
  EXPECT_EQ(*ortak::dosya_oku(yol()), ortak::onaltilik_yaz(k->tohum()));
  // The link is moved aside unchanged and still points at the outside seed.
  EXPECT_EQ(fs::read_symlink(klasor / "kimlik.hex.bozuk"), klasor / "dis" / "tohum");
  EXPECT_EQ(uyarilar, std::vector<std::string>{"kimlik.hex okunamadı (sıradan bir dosya değil); yeni kimlik "
                                               "oluşturuldu; dosya kimlik.hex.bozuk olarak saklandı"});
}

TEST_F(KimlikDosyasi, KenaraAlinamayanKimlikYerindeKalir) {
  fs::create_directories(klasor);
  // Directories occupy every backup name from kimlik.hex.bozuk up to .bozuk.N, so the damaged file
  // has nowhere to go.
  for (int n = 1; n <= ortak::EN_COK_BOZUK_KOPYA; ++n)
    fs::create_directory(klasor / (n == 1 ? std::string("kimlik.hex.bozuk") : fmt::format("kimlik.hex.bozuk.{}", n)));
  ASSERT_TRUE(ortak::atomik_yaz(yol(), "yarım"));
  auto k = kimlik_yukle(yol());
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().mesaj, "kimlik.hex kenara alınamadı: Is a directory");
  // A failed backup leaves the damaged file untouched instead of overwriting it.
  EXPECT_EQ(*ortak::dosya_oku(yol()), "yarım");
}

TEST_F(KimlikDosyasi, EksikKlasorlerleBirlikteYalnizSahibineAcikYazilir) {
  auto yol = klasor / "a" / "b" / "kimlik.hex";
  auto k = kimlik_yukle(yol);
  ASSERT_TRUE(k) << k.error().mesaj;
  struct stat st{};
  ASSERT_EQ(::stat(yol.c_str(), &st), 0);
  // The file must have mode 0600, and each parent folder created along the way must have 0700.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (auto ara : {klasor / "a", klasor / "a" / "b"}) {
    ASSERT_EQ(::stat(ara.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << ara;
  }
  EXPECT_EQ(*ortak::dosya_oku(yol), ortak::onaltilik_yaz(k->tohum()));
  // Nothing but the file is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(yol.parent_path()), {}), 1);
  EXPECT_EQ(Kimlik(k->tohum()).acik(), k->acik());
}

TEST_F(KimlikDosyasi, YazilamayincaSistemHatasi) {
  // A file where the folder should be: the folder cannot be made.
  fs::create_directories(klasor);
  ASSERT_TRUE(ortak::atomik_yaz(klasor / "dosya", "x"));
  auto k = kimlik_yukle(klasor / "dosya" / "kimlik.hex");
  ASSERT_FALSE(k);
  // The error text must be exactly the library's text for ENOTDIR.
  EXPECT_EQ(k.error().mesaj, ortak::sistem_hatasi(ENOTDIR));
}

TEST(Kimlik, UretilenKimliklerFarkli) { EXPECT_NE(kimlik_uret().acik(), kimlik_uret().acik()); }
