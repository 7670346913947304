/*
 * Checks the record encoding and framing of ekran/cerceve.hpp. The first tests work on bodies in
 * memory: fixed expected bytes, the round trip of every message kind, truncated bodies, trailing
 * bytes, out-of-range variants, invalid bools, option flags, UTF-8 and malformed integers, with
 * each failure compared by its exact message. The CerceveAkis tests then run the stream functions
 * over a bellek_akis pair on the fixture's io_context. Its boru side lets a test add bytes, end
 * the stream or reset it, and calistir runs a coroutine on that context and hands back its result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "ekran/cerceve.hpp"
#include "ekran/test/bellek_akis.hpp"

using namespace ekran;
using ekran::test::bellek_akis;
using ekran::test::calistir;

namespace {

using Baytlar = std::vector<std::uint8_t>;

// Takes the first vector by value, so callers can pass temporaries and nested calls build a body
// piece by piece.
Baytlar birlestir(Baytlar a, const Baytlar& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

AcikAnahtar ornek_anahtar() {
  AcikAnahtar a{};
  // Distinct bytes from 0xA0 upward, so a shifted or reordered key byte changes the comparison.
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(0xA0 + i);
  return a;
}

EkranAyari ornek_ekran() {
  return EkranAyari{2560, 1600, 120, Kodek::Hevc, true, 2, false, true, EkranKipi::Ayna, false};
}

// One value of every message and every input event, with fields away from their defaults.
std::vector<Mesaj> her_mesaj() {
  // Karar appears twice to cover both optional branches; values near the 32-bit and 64-bit maxima
  // and both ends of the signed ranges stretch the integer encoding.
  return {
      mesaj::Merhaba{"Çalışma masası", ornek_anahtar(), PROTOKOL_SURUMU},
      mesaj::Imza{Baytlar(64, 0x5A)},
      mesaj::TabletBilgisi{{2732, 2048, 0, 264, {Kodek::Hevc, Kodek::H264}, CihazTuru::Ios, 2, true}},
      mesaj::EslesmeKodu{"042 917", ESLESME_SURESI},
      mesaj::Karar{true, std::nullopt, ornek_ekran()},
      mesaj::Karar{false, "meşgul: başka bir tablet bağlı", std::nullopt},
      mesaj::AnahtarKareIste{},
      mesaj::KareAlindi{4000000000u},
      mesaj::BitHizi{25000},
      mesaj::Ayril{},
      mesaj::SaatSor{1700000000123456ull},
      mesaj::SaatYanit{1700000000123456ull, 18446744073709551615ull},
      mesaj::Girdi{girdi::FareMutlak{65535, 12}},
      mesaj::Girdi{girdi::FareTusu{7, true}},
      mesaj::Girdi{girdi::Tekerlek{-32768, 32767}},
      mesaj::Girdi{girdi::Tus{0x53, true, false}},
      mesaj::Girdi{girdi::FareGoreli{-300, 5}},
      mesaj::Girdi{girdi::Kisayol{KisayolKomutu::Giris}},
      mesaj::Girdi{girdi::Kalem{1, 65535, 40000, -90, 127, KalemEvresi::Ayrildi}},
      mesaj::GirdiYaniti{1, 513},
      mesaj::Pil{100, true},
      mesaj::Pano{pano::Metin{"merhaba dünya\n"}},
      mesaj::Pano{pano::Gorsel{Baytlar{0x89, 'P', 'N', 'G', 0x00, 0xFF}}},
  };
}

std::string coz_hatasi(const Baytlar& govde) {
  auto m = mesaj_coz(govde);
  // Folds success into the string "çözüldü" so one EXPECT_EQ covers both outcomes.
  return m ? std::string("çözüldü") : m.error().mesaj;
}

}  // namespace

TEST(Cerceve, OrnekBaytlar) {
  struct Satir {
    const char* ad;
    Mesaj mesaj;
    Baytlar govde;
  };
  const auto acik = ornek_anahtar();
  const Baytlar anahtar(acik.begin(), acik.end());
  // Worked values: the first byte is the variant index (KareAlindi is 6), and 300 = 2 * 128 + 44
  // becomes 0xAC (44 with the continuation bit) then 0x02. Signed fields are mapped so -1 becomes
  // 0x01, 1 becomes 0x02 and -32768 becomes 0xFF 0xFF 0x03. Strings carry their length first, as
  // "PC" after 0x02 shows, while the public key's bytes follow with no length.
  const std::vector<Satir> tablo{
      {"KareAlindi 300", mesaj::KareAlindi{300}, {0x06, 0xAC, 0x02}},
      {"Tekerlek 0 -1", mesaj::Girdi{girdi::Tekerlek{0, -1}}, {0x0B, 0x02, 0x00, 0x01}},
      {"Merhaba PC", mesaj::Merhaba{"PC", ornek_anahtar(), 4},
       birlestir(birlestir({0x00, 0x02, 0x50, 0x43}, anahtar), {0x04})},
      {"Karar ret x", mesaj::Karar{false, "x", std::nullopt}, {0x04, 0x00, 0x01, 0x01, 0x78, 0x00}},
      {"Karar kabul", mesaj::Karar{true, std::nullopt, EkranAyari{1920, 1080, 60, Kodek::H264, false, 1, true, true,
                                                                   EkranKipi::Genislet, true}},
       {0x04, 0x01, 0x00, 0x01, 0x80, 0x0F, 0xB8, 0x08, 0x3C, 0x01, 0x00, 0x01, 0x01, 0x01, 0x00, 0x01}},
      {"AnahtarKareIste", mesaj::AnahtarKareIste{}, {0x05}},
      {"Ayril", mesaj::Ayril{}, {0x08}},
      {"Tekerlek -32768", mesaj::Girdi{girdi::Tekerlek{-32768, 1}}, {0x0B, 0x02, 0xFF, 0xFF, 0x03, 0x02}},
      {"Pano Metin", mesaj::Pano{pano::Metin{"ğ"}}, {0x0E, 0x00, 0x02, 0xC4, 0x9F}},
      {"TabletBilgisi kodeksiz", mesaj::TabletBilgisi{{640, 480, 0, 160, {}, CihazTuru::Android, 1, false}},
       {0x02, 0x80, 0x05, 0xE0, 0x03, 0x00, 0xA0, 0x01, 0x00, 0x02, 0x01, 0x00}},
  };
  for (auto& s : tablo) {
    // Each row is checked both ways: the encoding must match byte for byte and the bytes must
    // decode back to an equal message.
    EXPECT_EQ(mesaj_kodla(s.mesaj), s.govde) << s.ad;
    auto m = mesaj_coz(s.govde);
    ASSERT_TRUE(m) << s.ad << ": " << m.error().mesaj;
    EXPECT_EQ(*m, s.mesaj) << s.ad;
  }
  // Frame headers have no variant tag: 300 as two bytes, 1, then the two bools as single bytes.
  EXPECT_EQ(kare_basligi_kodla({300, 1, true, false}), (Baytlar{0xAC, 0x02, 0x01, 0x01, 0x00}));
  // 4294967296 = 16 * 2^28 needs five 7-bit groups: four zero groups with the continuation bit
  // (0x80), then 0x10.
  EXPECT_EQ(dosya_basligi_kodla({"a.txt", 4294967296ull}),
            (Baytlar{0x05, 'a', '.', 't', 'x', 't', 0x80, 0x80, 0x80, 0x80, 0x10}));
}

TEST(Cerceve, HerMesajGidipGelir) {
  for (auto& m : her_mesaj()) {
    auto govde = mesaj_kodla(m);
    // The tag is the std::variant index written as one byte here, since every index in the list is
    // below 128.
    EXPECT_EQ(govde[0], m.index());
    auto geri = mesaj_coz(govde);
    ASSERT_TRUE(geri) << m.index() << ": " << geri.error().mesaj;
    EXPECT_EQ(*geri, m) << m.index();
  }
  for (KareBasligi b : {KareBasligi{1, 0, true, false}, KareBasligi{4294967295u, 18446744073709551615ull, false, true}}) {
    auto geri = kare_basligi_coz(kare_basligi_kodla(b));
    ASSERT_TRUE(geri) << geri.error().mesaj;
    EXPECT_EQ(*geri, b);
  }
  for (DosyaBasligi b : {DosyaBasligi{"", 0}, DosyaBasligi{"rapor ğüşiöç.pdf", 4294967296ull}}) {
    auto geri = dosya_basligi_coz(dosya_basligi_kodla(b));
    ASSERT_TRUE(geri) << geri.error().mesaj;
    EXPECT_EQ(*geri, b);
  }
}

TEST(Cerceve, EksikGovdeVeriBittiHatasiVerir) {
  // Every field is needed, so every proper prefix of a body falls short.
  for (auto& m : her_mesaj()) {
    auto govde = mesaj_kodla(m);
    // n starts at 0, so the empty body is covered too; the full length is excluded because it
    // decodes.
    for (std::size_t n = 0; n < govde.size(); ++n) {
      Baytlar kesik(govde.begin(), govde.begin() + static_cast<std::ptrdiff_t>(n));
      // Message decoding errors carry the prefix "mesaj çözülemedi: ", and header errors their own
      // prefixes, as the lines below expect.
      EXPECT_EQ(coz_hatasi(kesik), "mesaj çözülemedi: veri erken bitti") << m.index() << " ilk " << n;
    }
  }
  auto kare = kare_basligi_kodla({7, 7, false, false});
  kare.pop_back();
  EXPECT_EQ(kare_basligi_coz(kare).error().mesaj, "kare başlığı çözülemedi: veri erken bitti");
  auto dosya = dosya_basligi_kodla({"x", 1});
  dosya.pop_back();
  EXPECT_EQ(dosya_basligi_coz(dosya).error().mesaj, "dosya başlığı çözülemedi: veri erken bitti");
}

TEST(Cerceve, GovdeSonundakiFazlaBaytlarYokSayilir) {
  // The three bytes after KareAlindi 300 are left unread; the file header case below has the
  // layout of a file stream, where raw content follows the header.
  auto m = mesaj_coz(Baytlar{0x06, 0xAC, 0x02, 0xFF, 0xFF, 0x00});
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, Mesaj(mesaj::KareAlindi{300}));
  auto d = dosya_basligi_coz(birlestir(dosya_basligi_kodla({"a", 3}), {'a', 'b', 'c'}));
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, (DosyaBasligi{"a", 3}));
}

TEST(Cerceve, AralikDisiVaryantReddedilir) {
  const std::string beklenen = "mesaj çözülemedi: tür sırası aralık dışında";
  struct Satir {
    const char* ad;
    Baytlar govde;
  };
  // Most rows put the first index past the last alternative into one variant or enum position;
  // "Mesaj 2^32-1" is a well-formed five-byte integer that is still no valid tag, so range is
  // checked apart from integer form.
  const std::vector<Satir> tablo{
      {"Mesaj 15", {0x0F}},
      {"Mesaj 2^32-1", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"Girdi 7", {0x0B, 0x07}},
      {"KisayolKomutu 13", {0x0B, 0x05, 0x0D}},
      {"KalemEvresi 3", {0x0B, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}},
      {"CihazTuru 6", {0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x00}},
      {"Kodek 2 listede", {0x02, 0x01, 0x01, 0x00, 0x00, 0x02, 0x01, 0x02, 0x00, 0x01, 0x00}},
      {"Kodek 2 codec", {0x04, 0x01, 0x00, 0x01, 0x01, 0x01, 0x00, 0x02, 0x00, 0x01, 0x01, 0x01, 0x00, 0x01}},
      {"EkranKipi 3", {0x04, 0x01, 0x00, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x03, 0x01}},
      {"PanoOgesi 2", {0x0E, 0x02, 0x00}},
      {"GirdiYaniti türü 2", {0x0C, 0x02, 0x00}},
  };
  for (auto& s : tablo) EXPECT_EQ(coz_hatasi(s.govde), beklenen) << s.ad;
  // The same bodies with the last variant in place decode.
  EXPECT_EQ(coz_hatasi({0x0B, 0x05, 0x0C}), "çözüldü");
  EXPECT_EQ(coz_hatasi({0x0B, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}), "çözüldü");
  EXPECT_EQ(coz_hatasi({0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x00}), "çözüldü");
  EXPECT_EQ(coz_hatasi({0x0C, 0x01, 0x00}), "çözüldü");
}

TEST(Cerceve, HerMantikAlanindaIkiReddedilir) {
  struct Satir {
    const char* alan;
    Baytlar govde;
    std::size_t konum;  // of the bool byte
  };
  auto mesaj = [](const Mesaj& m) { return mesaj_kodla(m); };
  // One accepted Karar body serves the Karar.kabul flag and four EkranAyari flags at their
  // offsets.
  const auto kabul = mesaj(mesaj::Karar{true, std::nullopt,
                                        EkranAyari{1, 1, 0, Kodek::H264, false, 1, false, false,
                                                   EkranKipi::Genislet, false}});
  const std::vector<Satir> tablo{
      {"FareTusu.basili", mesaj(mesaj::Girdi{girdi::FareTusu{1, true}}), 3},
      {"Tus.genis", mesaj(mesaj::Girdi{girdi::Tus{0x1E, false, true}}), 3},
      {"Tus.basili", mesaj(mesaj::Girdi{girdi::Tus{0x1E, false, true}}), 4},
      {"Pil.sarj", mesaj(mesaj::Pil{50, false}), 2},
      {"TabletBilgisi.dokunmatik", mesaj(mesaj::TabletBilgisi{{1, 1, 0, 0, {Kodek::H264}, CihazTuru::Diger, 1, true}}), 9},
      {"Karar.kabul", kabul, 1},
      {"EkranAyari.retina", kabul, 8},
      {"EkranAyari.serit", kabul, 10},
      {"EkranAyari.girdi", kabul, 11},
      {"EkranAyari.pano", kabul, 13},
  };
  for (auto& s : tablo) {
    // Guards the offsets: the byte must already be 0 or 1 and the untouched body must decode, so
    // setting it to 2 hits a bool and not some other field.
    ASSERT_LE(s.govde.at(s.konum), 1) << s.alan;
    ASSERT_EQ(coz_hatasi(s.govde), "çözüldü") << s.alan;
    auto bozuk = s.govde;
    bozuk[s.konum] = 2;
    EXPECT_EQ(coz_hatasi(bozuk), "mesaj çözülemedi: geçersiz mantıksal değer") << s.alan;
  }
  auto kare = kare_basligi_kodla({1, 1, false, false});
  // For {1, 1, false, false} both integers take one byte, so the two bools sit at offsets 2 and 3.
  for (std::size_t konum : {2, 3}) {
    auto bozuk = kare;
    bozuk[konum] = 2;
    EXPECT_EQ(kare_basligi_coz(bozuk).error().mesaj, "kare başlığı çözülemedi: geçersiz mantıksal değer");
  }
}

TEST(Cerceve, KararSecenekIsaretiIkiReddedilir) {
  // First a refusal whose reason flag is 2; then a reason "x" followed by a settings flag of 2.
  EXPECT_EQ(coz_hatasi({0x04, 0x00, 0x02, 0x00}), "mesaj çözülemedi: geçersiz seçenek işareti");
  EXPECT_EQ(coz_hatasi({0x04, 0x00, 0x01, 0x01, 0x78, 0x02}), "mesaj çözülemedi: geçersiz seçenek işareti");
}

TEST(Cerceve, GecersizUtf8MetinReddedilir) {
  // A length of 2, then a lead byte 0xC3 followed by 0x28, which is not a continuation byte.
  const Baytlar kotu{0x02, 0xC3, 0x28};
  const std::vector<Baytlar> govdeler{
      birlestir({0x00}, kotu),                   // Merhaba.ad
      birlestir({0x03}, birlestir(kotu, {0x3C})),  // EslesmeKodu.kod
      birlestir({0x04, 0x00, 0x01}, birlestir(kotu, {0x00})),  // Karar.neden
      birlestir({0x0E, 0x00}, kotu),             // Pano Metin
  };
  for (auto& g : govdeler) EXPECT_EQ(coz_hatasi(g), "mesaj çözülemedi: geçersiz UTF-8 metin");
  EXPECT_EQ(dosya_basligi_coz(birlestir(kotu, {0x01})).error().mesaj, "dosya başlığı çözülemedi: geçersiz UTF-8 metin");
  // The PNG bytes of an image are not text.
  EXPECT_EQ(coz_hatasi(birlestir({0x0E, 0x01}, kotu)), "çözüldü");
}

TEST(Cerceve, BozukTamsayiReddedilir) {
  // A five-byte integer whose fifth group sets bits beyond 32, for KareAlindi.
  EXPECT_EQ(coz_hatasi({0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0x10}), "mesaj çözülemedi: geçersiz değişken uzunluklu tamsayı");
  // 0xFF 0xFF 0x04 is above the 65535 that 0xFF 0xFF 0x03 encodes in the Tekerlek row, so it no
  // longer fits the field.
  EXPECT_EQ(coz_hatasi({0x0B, 0x00, 0xFF, 0xFF, 0x04, 0x00}), "mesaj çözülemedi: geçersiz değişken uzunluklu tamsayı");
  // Longer than necessary but within the width.
  auto m = mesaj_coz(Baytlar{0x86, 0x00, 0xAC, 0x82, 0x00});
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, Mesaj(mesaj::KareAlindi{300}));
}

// --- frames over a stream ---

namespace {

struct CerceveAkis : ::testing::Test {
  asio::io_context io;
};

Baytlar cerceve(const Baytlar& govde) {
  // Builds the expected wire bytes by hand: the prefix from cerceve_oneki, then the body.
  auto onek = cerceve_oneki(static_cast<std::uint32_t>(govde.size()));
  return birlestir(Baytlar(onek.begin(), onek.end()), govde);
}

// A clipboard image whose body is exactly `boyut` bytes (tag, variant, 3-byte length, data).
Mesaj pano_govdesi_boyunda(std::size_t boyut) { return mesaj::Pano{pano::Gorsel{Baytlar(boyut - 5, 0xEE)}}; }

}  // namespace

TEST_F(CerceveAkis, YazilanCerceveOrnekBaytlarda) {
  auto akis = bellek_akis(io.get_executor());
  auto s = calistir(io, cerceve_yaz(*akis.gonder, mesaj::KareAlindi{300}));
  ASSERT_TRUE(s) << s.error().mesaj;
  EXPECT_EQ(akis.boru->bekleyen(), (Baytlar{0x00, 0x00, 0x00, 0x03, 0x06, 0xAC, 0x02}));
}

TEST_F(CerceveAkis, ParcaParcaGelenCercevelerSirayla) {
  // One byte per read, and the bytes arrive while the reader waits.
  auto akis = bellek_akis(io.get_executor(), 1);
  auto mesajlar = her_mesaj();
  Baytlar hepsi;
  for (auto& m : mesajlar) hepsi = birlestir(hepsi, cerceve(mesaj_kodla(m)));
  auto boru = akis.boru;
  // Three-byte pieces do not line up with frame boundaries, so prefixes and bodies arrive split;
  // the post after each piece yields so the reader runs between pieces.
  asio::co_spawn(io, [boru, hepsi]() -> tasima::awaitable<void> {
    for (std::size_t i = 0; i < hepsi.size(); i += 3) {
      boru->ekle(std::span(hepsi).subspan(i, std::min<std::size_t>(3, hepsi.size() - i)));
      co_await asio::post(asio::use_awaitable);
    }
  }, asio::detached);
  auto okunan = calistir(io, [&]() -> tasima::awaitable<std::vector<Mesaj>> {
    std::vector<Mesaj> v;
    // Reads exactly as many frames as were sent and stops at the first error.
    for (std::size_t i = 0; i < mesajlar.size(); ++i) {
      auto m = co_await cerceve_oku(*akis.al);
      if (!m) {
        ADD_FAILURE() << m.error().mesaj;
        break;
      }
      v.push_back(std::move(*m));
    }
    co_return v;
  }());
  EXPECT_EQ(okunan, mesajlar);
}

TEST_F(CerceveAkis, SinirTamOlanCerceveOkunurBirFazlasiReddedilir) {
  auto akis = bellek_akis(io.get_executor());
  auto buyuk = pano_govdesi_boyunda(CERCEVE_SINIRI);
  // Confirms the helper's five-byte overhead so the frame is exactly at the limit.
  ASSERT_EQ(mesaj_kodla(buyuk).size(), CERCEVE_SINIRI);
  ASSERT_TRUE(calistir(io, cerceve_yaz(*akis.gonder, buyuk)));
  auto m = calistir(io, cerceve_oku(*akis.al));
  ASSERT_TRUE(m) << m.error().mesaj;
  EXPECT_EQ(*m, buyuk);

  // 1048577 announced: refused before the body is read.
  const Baytlar onek{0x00, 0x10, 0x00, 0x01};
  akis.boru->ekle(onek);
  // A byte after the oversized prefix, which must still be pending when the read fails.
  akis.boru->ekle(Baytlar{0x05});
  auto r = calistir(io, cerceve_oku(*akis.al));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "çerçeve çok büyük (1048577 bayt)");
  EXPECT_EQ(akis.boru->bekleyen(), Baytlar{0x05});

  auto azami = bellek_akis(io.get_executor());
  azami.boru->ekle(Baytlar{0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(calistir(io, cerceve_oku(*azami.al)).error().mesaj, "çerçeve çok büyük (4294967295 bayt)");
}

TEST_F(CerceveAkis, YaziciSiniriAsanGovdeyiGondermez) {
  auto akis = bellek_akis(io.get_executor());
  // The body is one byte over, and the check below shows not even the prefix was written.
  auto s = calistir(io, cerceve_yaz(*akis.gonder, pano_govdesi_boyunda(CERCEVE_SINIRI + 1)));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().mesaj, "çerçeve çok büyük (1048577 bayt)");
  EXPECT_TRUE(akis.boru->bekleyen().empty());
}

TEST_F(CerceveAkis, SifirUzunlukGovdeOkunmazCozulemez) {
  auto akis = bellek_akis(io.get_executor());
  // A zero length reads no body, so decoding the empty span fails with the truncation error and
  // 0x05 stays pending.
  akis.boru->ekle(Baytlar{0x00, 0x00, 0x00, 0x00, 0x05});
  auto m = calistir(io, cerceve_oku(*akis.al));
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().mesaj, "mesaj çözülemedi: veri erken bitti");
  EXPECT_EQ(akis.boru->bekleyen(), Baytlar{0x05});
}

TEST_F(CerceveAkis, AkisErkenBiterseOkumaHatasi) {
  struct Satir {
    const char* ad;
    Baytlar veri;
  };
  const std::vector<Satir> tablo{
      {"hiç bayt yok", {}},
      {"önekte", {0x00, 0x00, 0x00}},
      {"gövdede", {0x00, 0x00, 0x00, 0x03, 0x06, 0xAC}},
  };
  for (auto& s : tablo) {
    // Reads of at most two bytes, so the end can fall inside a read of the prefix or of the body.
    auto akis = bellek_akis(io.get_executor(), 2);
    akis.boru->ekle(s.veri);
    // bitir ends the stream after the bytes, so each case fails with the stream's end, empty
    // stream included.
    akis.boru->bitir();
    auto m = calistir(io, cerceve_oku(*akis.al));
    ASSERT_FALSE(m) << s.ad;
    EXPECT_EQ(m.error().mesaj, "akış erken bitti") << s.ad;
  }
}

TEST_F(CerceveAkis, TasimaHatalariAynenDoner) {
  auto akis = bellek_akis(io.get_executor());
  akis.boru->ekle(Baytlar{0x00, 0x00});
  auto boru = akis.boru;
  asio::co_spawn(io, [boru]() -> tasima::awaitable<void> {
    // The post lets the reader start and wait on the two-byte partial prefix before the reset with
    // code 7.
    co_await asio::post(asio::use_awaitable);
    boru->sifirla(7);
  }, asio::detached);
  auto m = calistir(io, cerceve_oku(*akis.al));
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().mesaj, "akış sıfırlandı (kod 7)");

  auto durdurulan = bellek_akis(io.get_executor());
  // Stopping the receiving side with code 3 makes the later write fail with that code.
  durdurulan.al->durdur(3);
  auto s = calistir(io, cerceve_yaz(*durdurulan.gonder, mesaj::Ayril{}));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().mesaj, "akış durduruldu (kod 3)");
}

TEST_F(CerceveAkis, DosyaBasligiCercevesiVeArdindanHamVeri) {
  auto akis = bellek_akis(io.get_executor(), 4);
  const DosyaBasligi baslik{"not.txt", 5};
  // Only the header goes through framing; the five content bytes are added unframed after it.
  ASSERT_TRUE(calistir(io, cerceve_govdesi_yaz(*akis.gonder, dosya_basligi_kodla(baslik))));
  akis.boru->ekle(Baytlar{'a', 'b', 'c', 'd', 'e'});
  akis.boru->bitir();
  auto sonuc = calistir(io, [&]() -> tasima::awaitable<ortak::Sonuc<std::pair<DosyaBasligi, Baytlar>>> {
    auto govde = co_await cerceve_govdesi_oku(*akis.al);
    if (!govde) co_return ortak::hata(govde.error());
    auto b = dosya_basligi_coz(*govde);
    if (!b) co_return ortak::hata(b.error());
    // The header's boyut tells how many raw bytes follow the frame.
    auto icerik = co_await akis.al->sonuna_kadar_oku(b->boyut);
    if (!icerik) co_return ortak::hata(icerik.error());
    co_return std::pair{*b, *icerik};
  }());
  ASSERT_TRUE(sonuc) << sonuc.error().mesaj;
  EXPECT_EQ(sonuc->first, baslik);
  EXPECT_EQ(sonuc->second, (Baytlar{'a', 'b', 'c', 'd', 'e'}));
}
