/*
 * Tests the minisign reader and checker against this program's test signer, libsodium's own
 * Ed25519 check and the installed minisign tool. Each check goes through `denetle`, which parses a
 * key and a signature text and then verifies a package, so every failure surfaces as one error
 * message. Cases cover both signature forms, text and base64 encodings, each part altered or cut,
 * and the legacy form fed to `Dogrulayici` in pieces of several sizes.
 */
#include "masaustu/minisign.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "masaustu/test/imzalayici.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/calistirici.hpp"

namespace masaustu::minisign {
namespace {

namespace fs = std::filesystem;
using test::Imzalayici;

// Returns the first parse error unchanged, so tests can compare its exact text; only when both
// parse does `dogrula` judge the package.
ortak::Sonuc<> denetle(std::string_view anahtar, std::string_view imza, std::string_view veri) {
  auto a = acik_anahtar_oku(anahtar);
  if (!a) return ortak::hata(a.error());
  auto i = imza_oku(imza);
  if (!i) return ortak::hata(i.error());
  return dogrula(*a, *i, veri);
}

// The explicit length 19 keeps the bytes after the embedded NUL, including the 0xff; without it
// the string would stop at the NUL.
const std::string PAKET = std::string("\x7f" "ELF yeni sürüm\0\xff", 19) + std::string(5000, 'x');

// Every combination is tried: prehashed and legacy form, key as file or base64, signature as text
// or base64.
TEST(Minisign, IkiBicimdeAtilanImzaHerYazilistaDogrulanir) {
  Imzalayici i;
  for (bool on_ozetli : {true, false}) {
    auto imza = i.imzala(PAKET, on_ozetli);
    for (auto& anahtar : {i.acik_anahtar_dosyasi(), i.acik_anahtar_base64()})
      for (auto& imza_metni : {imza, test::base64(imza)})
        EXPECT_TRUE(denetle(anahtar, imza_metni, PAKET)) << on_ozetli << " " << anahtar << " " << imza_metni;
    // The key file without its first line, the untrusted comment, leaving the key line alone.
    auto satir = i.acik_anahtar_dosyasi().substr(i.acik_anahtar_dosyasi().find('\n') + 1);
    EXPECT_TRUE(denetle(satir, imza, PAKET)) << "the key line alone";
  }
}

// Each change of the package, the key or the signature file is refused with its own text.
TEST(Minisign, DegistirilenHerParcaReddedilir) {
  Imzalayici i, baska;
  auto imza = i.imzala(PAKET);
  // Replacing "timestamp:" with "timestamp:9" inserts one character into the trusted comment and
  // leaves both signature lines as they were, so only the comment's signature fails.
  auto yorumu_degistir = [&] {
    auto s = imza;
    auto p = s.find("timestamp:");
    s.replace(p, 10, "timestamp:9");
    return s;
  };
  // The other key under this key's id: the ids match, the signature does not.
  auto ayni_kimlikli = baska;
  // A copy of the other signer that carries this signer's key id.
  ayni_kimlikli.kimlik = i.kimlik;
  auto degisik = PAKET;
  // Byte 100 lies in the run of 'x', which becomes 'y'.
  degisik[100] ^= 0x01;
  auto tur_degismis = i.imzala(PAKET, false);
  {
    // Start of the signature line; its first two characters are replaced to relabel the legacy
    // algorithm tag as the prehashed one, while the third character stays shared by both.
    auto satir = tur_degismis.find('\n') + 1;
    auto kod = test::base64("ED");  // "RUQ=": the first three characters carry the first two bytes
    tur_degismis.replace(satir, 2, kod.substr(0, 2));
  }
  struct Durum {
    const char* ad;
    std::string anahtar, imza, veri;
    std::string hata;
  } durumlar[] = {
      {"flipped package byte", i.acik_anahtar_dosyasi(), imza, degisik, "imza geçersiz"},
      {"truncated package", i.acik_anahtar_dosyasi(), imza, PAKET.substr(0, PAKET.size() - 1), "imza geçersiz"},
      {"wrong key id", baska.acik_anahtar_dosyasi(), imza, PAKET, "imza başka bir anahtarın"},
      {"other key, same id", ayni_kimlikli.acik_anahtar_dosyasi(), imza, PAKET, "imza geçersiz"},
      {"edited trusted comment", i.acik_anahtar_dosyasi(), yorumu_degistir(), PAKET,
       "güvenilir yorumun imzası geçersiz"},
      {"legacy signature relabelled as hashed", i.acik_anahtar_dosyasi(), tur_degismis, PAKET, "imza geçersiz"},
      {"truncated signature", i.acik_anahtar_dosyasi(), imza.substr(0, imza.size() - 20), PAKET,
       "imza okunamadı: genel imza satırı bozuk"},
      {"signature cut after two lines", i.acik_anahtar_dosyasi(), imza.substr(0, imza.find("\ntrusted") + 1), PAKET,
       "imza okunamadı: satır sayısı yanlış"},
      {"no signature", i.acik_anahtar_dosyasi(), "", PAKET, "imza okunamadı: minisign imzası değil"},
      {"not base64", i.acik_anahtar_dosyasi(), "%%%", PAKET, "imza okunamadı: minisign imzası değil"},
      {"bad key", "RWQ", imza, PAKET, "güncelleme anahtarı okunamadı"},
  };
  // ASSERT rather than EXPECT, so a case that wrongly passes stops the test before `r.error()` is
  // read.
  for (auto& d : durumlar) {
    auto r = denetle(d.anahtar, d.imza, d.veri);
    ASSERT_FALSE(r) << d.ad;
    EXPECT_EQ(r.error().mesaj, d.hata) << d.ad;
  }
}

// The legacy form is checked piece by piece with libsodium's group operations instead of its one-call
// check, which wants the package whole. Both agree on good signatures and on forged ones of every
// kind, however the package is cut.
TEST(Minisign, EskiBicimParcaParcaSodyumunKendiDenetimiyleAyni) {
  // libsodium must be initialised before keys are made.
  ASSERT_GE(sodium_init(), 0);
  std::array<std::uint8_t, 32> acik{}, baska_acik{};
  std::array<std::uint8_t, 64> gizli{}, baska_gizli{};
  crypto_sign_keypair(acik.data(), gizli.data());
  crypto_sign_keypair(baska_acik.data(), baska_gizli.data());
  // The group order L, little-endian.
  const std::array<std::uint8_t, 32> L = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                          0xa2, 0xde, 0xf9, 0xde, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
  using Imza64 = std::array<std::uint8_t, 64>;
  // A detached Ed25519 signature over the whole message, as the legacy form signs it.
  auto imzala = [&](std::string_view m, const std::array<std::uint8_t, 64>& g) {
    Imza64 i;
    crypto_sign_detached(i.data(), nullptr, reinterpret_cast<const unsigned char*>(m.data()), m.size(), g.data());
    return i;
  };
  // Random bytes, so 4097-byte pieces give 25 calls with a short last one.
  std::string buyuk(100'000, '\0');
  randombytes_buf(buyuk.data(), buyuk.size());
  struct Bozma {
    const char* ad;
    std::function<void(Imza64&, std::string&, std::array<std::uint8_t, 32>&)> boz;
  } bozmalar[] = {
      {"good", [](auto&, auto&, auto&) {}},
      {"R bit", [](Imza64& i, auto&, auto&) { i[3] ^= 0x10; }},
      {"S bit", [](Imza64& i, auto&, auto&) { i[40] ^= 0x01; }},
      {"S + L",
       [&](Imza64& i, auto&, auto&) {
         // Adds L to S as 32 little-endian bytes with carry; for example 0x20 + 0xed = 0x10d
         // stores 0x0d and carries 1. S stays congruent modulo L but is no longer reduced, so it
         // must be refused.
         unsigned elde = 0;
         for (std::size_t k = 0; k < 32; ++k) {
           elde += i[32 + k] + L[k];
           i[32 + k] = static_cast<std::uint8_t>(elde);
           elde >>= 8;
         }
       }},
      {"small-order R, S 0",
       [](Imza64& i, auto&, auto&) {
         // R becomes 1 followed by zeros and S becomes zero.
         i.fill(0);
         i[0] = 1;
       }},
      {"all zero", [](Imza64& i, auto&, auto&) { i.fill(0); }},
      {"package byte", [](auto&, std::string& m, auto&) { m.empty() ? m.push_back('x') : void(m.back() ^= 0x01); }},
      {"package cut", [](auto&, std::string& m, auto&) { m.empty() ? m.push_back('x') : m.pop_back(); }},
      {"other key", [&](auto&, auto&, std::array<std::uint8_t, 32>& a) { a = baska_acik; }},
  };
  // Runs with an empty message, one byte and the large random one.
  for (std::string ileti : {std::string(), std::string("x"), buyuk}) {
    for (auto& b : bozmalar) {
      // Signed afresh each time because `boz` alters the signature, message and key in place.
      auto imza64 = imzala(ileti, gizli);
      auto m = ileti;
      auto a = acik;
      b.boz(imza64, m, a);
      bool sodyum = crypto_sign_verify_detached(imza64.data(), reinterpret_cast<const unsigned char*>(m.data()),
                                                m.size(), a.data()) == 0;
      // The reference result: libsodium accepts only the unaltered case.
      EXPECT_EQ(sodyum, std::string_view(b.ad) == "good") << b.ad << " " << ileti.size();
      // Any id serves as long as key and signature share it, so the id check passes and only the
      // signature decides.
      AcikAnahtar anahtar{.kimlik = {1, 2, 3, 4, 5, 6, 7, 8}, .anahtar = a};
      Imza imza{.on_ozetli = false, .kimlik = anahtar.kimlik, .imza = imza64, .guvenilir_yorum = "yorum"};
      // The trusted comment is signed well every time: only the package's signature is on trial.
      std::string genel(reinterpret_cast<const char*>(imza64.data()), imza64.size());
      // The global signature covers the package signature's bytes followed by the trusted comment.
      genel += imza.guvenilir_yorum;
      crypto_sign_detached(imza.genel_imza.data(), nullptr, reinterpret_cast<const unsigned char*>(genel.data()),
                           genel.size(), b.ad == std::string_view("other key") ? baska_gizli.data() : gizli.data());
      // Pieces of 1 byte, 4097 bytes, and one larger than the message so it arrives whole; an
      // empty message gets no `ekle` call at all.
      for (std::size_t parca : {std::size_t{1}, std::size_t{4097}, m.size() + 1}) {
        // Only the large message is sent a byte at a time no more.
        if (parca == 1 && m.size() > 100) continue;
        // A fresh checker for each way of cutting.
        Dogrulayici d(anahtar, imza);
        // `substr` clamps the last piece to what remains.
        for (std::size_t k = 0; k < m.size(); k += parca) d.ekle(std::string_view(m).substr(k, parca));
        auto r = d.bitir();
        EXPECT_EQ(r.has_value(), sodyum) << b.ad << " " << ileti.size() << " in pieces of " << parca << ": "
                                         << (r ? "" : r.error().mesaj);
        if (!r) {
          // Every refused package signature gives the same text.
          EXPECT_EQ(r.error().mesaj, "imza geçersiz") << b.ad;
        }
      }
    }
  }
}

// Debian's minisign tool makes the key pair and signs in both forms; its files pass here, and ours
// pass the tool's own check.
TEST(Minisign, DebianAraciylaKarsilikli) {
  // The test fails rather than skips when the tool is absent.
  const fs::path arac = "/usr/bin/minisign";
  ASSERT_TRUE(fs::exists(arac)) << "minisign is installed by scripts/bagimliliklar.sh";
  ortak::test::GeciciKlasor k;
  sistem::SurecCalistirici c;
  auto calistir = [&](std::vector<std::string> a) {
    auto r = c.calistir(sistem::Program{arac, {}}, a, true);
    EXPECT_TRUE(r && r->cikis_kodu == 0) << (r ? r->hata_cikti : r.error().mesaj);
  };
  auto pub = k.yol() / "anahtar.pub", sec = k.yol() / "anahtar.sec", paket = k.yol() / "paket";
  ASSERT_TRUE(ortak::atomik_yaz(paket, PAKET));
  // Makes a key pair with no password into the temporary folder.
  calistir({"-G", "-W", "-p", pub, "-s", sec});
  auto anahtar = ortak::dosya_oku(pub).value();
  for (bool eski : {false, true}) {
    // Signs the package with a trusted comment; the tool writes `paket.minisig` beside it. `-l`
    // asks for the legacy form.
    std::vector<std::string> a = {"-S", "-s", sec, "-m", paket, "-t", "sürüm 0.2.0"};
    if (eski) a.push_back("-l");
    calistir(a);
    auto imza = ortak::dosya_oku(k.yol() / "paket.minisig").value();
    EXPECT_TRUE(denetle(anahtar, imza, PAKET)) << imza;
    EXPECT_TRUE(denetle(test::base64(anahtar), test::base64(imza), PAKET));
    auto degisik = PAKET;
    // The last 'x' becomes 'X'.
    degisik.back() ^= 0x20;
    EXPECT_FALSE(denetle(anahtar, imza, degisik));
  }

  Imzalayici i;
  // The tool now verifies our signer's key and signatures, each overwriting `paket.minisig`, which
  // `-V` reads by default; `calistir` expects exit code 0.
  ASSERT_TRUE(ortak::atomik_yaz(pub, i.acik_anahtar_dosyasi()));
  for (bool on_ozetli : {true, false}) {
    ASSERT_TRUE(ortak::atomik_yaz(k.yol() / "paket.minisig", i.imzala(PAKET, on_ozetli)));
    calistir({"-V", "-p", pub, "-m", paket, "-q"});
  }
}

}  // namespace
}  // namespace masaustu::minisign
