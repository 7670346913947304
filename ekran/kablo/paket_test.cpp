/*
 * Tests the frame codec against scripted streams. Each reading row runs three ways: all bytes in
 * one read, one byte per read, and one byte per read with an interrupted read before each byte.
 * Every way must yield the same payloads and the same final error. Writing tests check the header
 * for several lengths, that an oversized payload appends nothing, that frames split by a stream
 * taking a few bytes per call read back intact, and that a write error comes back unchanged.
 */
#include "ekran/kablo/paket.hpp"

#include <gtest/gtest.h>

#include "ekran/kablo/test/sahte_akis.hpp"

using namespace ekran::kablo;
using namespace ekran::kablo::test;
using Baytlar = std::vector<std::uint8_t>;

namespace {

// The buffers of the link's threads: frames of up to 65539 bytes cross their edges.
constexpr std::size_t OKUMA_TAMPONU = 16384;
constexpr std::size_t YAZMA_TAMPONU = 65536;

// Byte i is i*7+tohum mod 256, so a payload that is shifted, cut or mixed with another seed's
// payload shows up as a mismatch.
Baytlar dolgu(std::size_t n, std::uint8_t tohum = 1) {
  Baytlar v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + tohum);
  return v;
}

// Takes `a` by value so calls can nest, as the row with five frames does.
Baytlar ekle(Baytlar a, const Baytlar& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// How the stream hands the bytes over.
enum class Bolme { Butun, TekBayt, Kesintili };

// An empty input in Butun mode adds no chunk, so the script then holds only its end or its error.
std::shared_ptr<OkumaSenaryosu> senaryo(const Baytlar& girdi, Bolme bolme, std::optional<std::error_code> son_hata) {
  auto s = std::make_shared<OkumaSenaryosu>();
  if (bolme == Bolme::Butun) {
    if (!girdi.empty()) s->ekle(girdi);
  } else {
    for (auto b : girdi) {
      // An EINTR before every byte; the rows expect the same results as without it, so the reader
      // has to retry past each one.
      if (bolme == Bolme::Kesintili) s->ekle(std::make_error_code(std::errc::interrupted));
      s->ekle(Baytlar{b});
    }
  }
  if (son_hata) s->ekle(*son_hata);
  return s;
}

struct OkumaSatiri {
  const char* ad;
  Baytlar girdi;
  std::vector<Baytlar> yukler;             // read in this order
  std::optional<std::error_code> akis_hatasi;  // the stream fails after the bytes instead of ending
};

}  // namespace

TEST(KabloPaket, OkumaTablosu) {
  const auto buyuk = dolgu(65535, 3);
  const auto orta = dolgu(15000, 5);
  const auto kucuk = dolgu(300, 9);
  const std::error_code sifirlandi = std::make_error_code(std::errc::connection_reset);
  // Traces: in "basibos" the DE followed by 12 does not count, and the later DE 5D does. In "yukun
  // sonundaki DE" the first payload is the lone DE. The next search starts fresh at 5D, so that DE
  // does not pair with it, and the marker found is the DE 5D after it, giving 42. In "yukte biter"
  // the second frame promises 5 bytes but only 2 arrive, so after payload 05 comes BeklenmedikSon.
  const OkumaSatiri tablo[] = {
      {"bos datagram", {0xDE, 0x5D, 0x00, 0x00}, {{}}, {}},
      {"basibos baytlar atlanir", {0x00, 0xDE, 0x12, 0x5D, 0xDE, 0x5D, 0x00, 0x01, 0xAA}, {{0xAA}}, {}},
      {"DE DE 5D", {0xDE, 0xDE, 0x5D, 0x00, 0x01, 0x7F}, {{0x7F}}, {}},
      {"yukun sonundaki DE isaret baslatmaz",
       {0xDE, 0x5D, 0x00, 0x01, 0xDE, 0x5D, 0xDE, 0x5D, 0x00, 0x01, 0x42},
       {{0xDE}, {0x42}},
       {}},
      {"uzunluklar 0 1 300 15000 65535",
       ekle(ekle(ekle(ekle(cerceve(Baytlar{}), cerceve(Baytlar{0x01})), cerceve(kucuk)), cerceve(orta)), cerceve(buyuk)),
       {{}, {0x01}, kucuk, orta, buyuk},
       {}},
      {"bos akis", {}, {}, {}},
      {"arama surerken biter", {0x00, 0x11, 0xDE}, {}, {}},
      {"uzunlukta biter", {0xDE, 0x5D, 0x00}, {}, {}},
      {"yukte biter", ekle(cerceve(Baytlar{0x05}), {0xDE, 0x5D, 0x00, 0x05, 0x01, 0x02}), {{0x05}}, {}},
      {"akis hatasi aynen doner", {0xDE, 0x5D, 0x00, 0x02, 0xAA}, {}, sifirlandi},
  };
  for (auto& satir : tablo) {
    for (auto bolme : {Bolme::Butun, Bolme::TekBayt, Bolme::Kesintili}) {
      SCOPED_TRACE(testing::Message() << satir.ad << " / bölme " << static_cast<int>(bolme));
      TamponluOkuyucu okuyucu(senaryo_okuyucu(senaryo(satir.girdi, bolme, satir.akis_hatasi)), OKUMA_TAMPONU);
      for (auto& beklenen : satir.yukler) {
        auto yuk = kablo_paketi_oku(okuyucu);
        ASSERT_TRUE(yuk) << yuk.error().message();
        EXPECT_EQ(*yuk, beklenen);
      }
      // After the last whole frame: the stream's own error, or the unexpected end; never a partial
      // datagram.
      auto son = kablo_paketi_oku(okuyucu);
      ASSERT_FALSE(son);
      // A row with no stream error expects BeklenmedikSon, even "bos akis", where no frame was
      // ever started.
      EXPECT_EQ(son.error(), satir.akis_hatasi.value_or(make_error_code(KabloHatasi::BeklenmedikSon)));
    }
  }
}

TEST(KabloPaket, YazmaTablosu) {
  struct Satir {
    std::size_t boy;
    Baytlar baslik;
  };
  // The length bytes are big-endian: 300 = 0x012C, 15000 = 0x3A98, 65535 = 0xFFFF.
  const Satir tablo[] = {
      {0, {0xDE, 0x5D, 0x00, 0x00}},     {1, {0xDE, 0x5D, 0x00, 0x01}},     {300, {0xDE, 0x5D, 0x01, 0x2C}},
      {15000, {0xDE, 0x5D, 0x3A, 0x98}}, {65535, {0xDE, 0x5D, 0xFF, 0xFF}},
  };
  for (auto& s : tablo) {
    SCOPED_TRACE(s.boy);
    auto kayit = std::make_shared<YazmaKaydi>();
    auto yuk = dolgu(s.boy);
    {
      TamponluYazici yazici(kayitli_yazici(kayit), YAZMA_TAMPONU);
      ASSERT_TRUE(kablo_paketi_yaz(yazici, yuk));
      ASSERT_TRUE(yazici.bosalt());
    }
    EXPECT_EQ(kayit->hepsi(), ekle(s.baslik, yuk));
    // Exactly one flush, the explicit bosalt(): kablo_paketi_yaz never flushes.
    EXPECT_EQ(kayit->bosaltmalar, 1u);
  }
}

TEST(KabloPaket, CokBuyukYukHicbirSeyYazmaz) {
  auto kayit = std::make_shared<YazmaKaydi>();
  {
    TamponluYazici yazici(kayitli_yazici(kayit), YAZMA_TAMPONU);
    ASSERT_TRUE(kablo_paketi_yaz(yazici, Baytlar{0x01}));
    // 65536 is one byte over EN_BUYUK_KABLO_YUKU.
    auto r = kablo_paketi_yaz(yazici, dolgu(65536));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::errc::invalid_argument);
    EXPECT_EQ(r.error().message(), "paket çok büyük");
    // 18 bytes for 15 characters: ç and each ü take two bytes in UTF-8.
    EXPECT_EQ(r.error().message().size(), 18u);
    ASSERT_TRUE(yazici.bosalt());
  }
  // Only the frame before it.
  EXPECT_EQ(kayit->hepsi(), cerceve(Baytlar{0x01}));
}

TEST(KabloPaket, BolunmusYazimlardanAyniYuklerOkunur) {
  // The lone DE and 5D payloads sit right beside frame markers. They are still read as payloads,
  // because each search begins only after the previous payload.
  const std::vector<Baytlar> yukler{{}, {0xDE}, dolgu(300), dolgu(15000, 4), dolgu(65535, 8), {0x5D}};
  auto kayit = std::make_shared<YazmaKaydi>();
  kayit->en_cok = 7;  // the stream takes a few bytes per call, splitting frames anywhere
  {
    TamponluYazici yazici(kayitli_yazici(kayit), YAZMA_TAMPONU);
    for (auto& y : yukler) ASSERT_TRUE(kablo_paketi_yaz(yazici, y));
    ASSERT_TRUE(yazici.bosalt());
  }
  auto s = std::make_shared<OkumaSenaryosu>();
  // Each recorded write becomes one scripted read, so the reader gets the same small pieces the
  // writer produced.
  for (auto& y : kayit->yazimlar) s->ekle(y);
  TamponluOkuyucu okuyucu(senaryo_okuyucu(s), OKUMA_TAMPONU);
  for (auto& y : yukler) {
    auto okunan = kablo_paketi_oku(okuyucu);
    ASSERT_TRUE(okunan);
    EXPECT_EQ(*okunan, y);
  }
}

TEST(KabloPaket, YazmaHatasiAynenDoner) {
  auto kayit = std::make_shared<YazmaKaydi>();
  // Makes the stream's first write fail; the checks below expect broken_pipe from it.
  kayit->hata_yazimi = 0;
  TamponluYazici yazici(kayitli_yazici(kayit), YAZMA_TAMPONU);
  // A payload that does not fit behind the buffered header sends the buffer out first.
  auto r = kablo_paketi_yaz(yazici, dolgu(65535));
  ASSERT_FALSE(r);
  // 4 header bytes plus 65535 payload bytes make 65539, more than the 65536-byte buffer, so the
  // buffer is sent out and meets the failure.
  EXPECT_EQ(r.error(), std::errc::broken_pipe);
  // A small one is only buffered; the flush meets the failure.
  TamponluYazici ikinci(kayitli_yazici(kayit), YAZMA_TAMPONU);
  ASSERT_TRUE(kablo_paketi_yaz(ikinci, Baytlar{1, 2, 3}));
  EXPECT_EQ(ikinci.bosalt().error(), std::errc::broken_pipe);
}
