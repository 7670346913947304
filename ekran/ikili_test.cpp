/*
 * Tests the binary encoding against tables of input bytes and the value, fault and remaining
 * length each read should give. Writer cases go through `yazilan`, which runs the same writing
 * code on a Yazici and an Olcer, so a size that Olcer miscounts fails alongside a wrong encoding.
 * Each written buffer is then decoded again with Okuyucu to check the round trip. Reader cases
 * check `kalan()` as well as the value, which shows how many bytes a read consumed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "ekran/ikili.hpp"

using namespace ekran::ikili;

namespace {

using Baytlar = std::vector<std::uint8_t>;

// Picks which varint width a table row uses; `oku` widens every result to u64 so that rows of all
// three widths share one table and one comparison.
enum class Genislik { U16, U32, U64 };

std::uint64_t oku(Okuyucu& o, Genislik g) {
  switch (g) {
    case Genislik::U16: return o.u16();
    case Genislik::U32: return o.u32();
    default: return o.u64();
  }
}

// Runs `yaz` on a Yazici and on an Olcer; the Olcer must count the bytes the Yazici wrote.
template <class F>
Baytlar yazilan(F yaz) {
  Yazici y;
  Olcer olcer;
  // The lambda takes `auto&`, so one body runs against both classes; a buffer sized by Olcer is
  // only right if it counts exactly what Yazici appends.
  yaz(y);
  yaz(olcer);
  EXPECT_EQ(olcer.boyut(), y.boyut());
  // `al()` is rvalue-qualified, hence the move.
  return std::move(y).al();
}

}  // namespace

TEST(Ikili, DegiskenUzunlukluTamsayiSinirlari) {
  struct Satir {
    Genislik g;
    Baytlar girdi;
    std::uint64_t deger;
    Kusur kusur;
    // Defaults to 0, which the faulting rows also expect: the tests expect nothing left to read
    // once a read has faulted.
    std::size_t kalan = 0;
  };
  constexpr auto U64_EN = std::numeric_limits<std::uint64_t>::max();
  // Worked row: {0xFF, 0xFF, 0x03} is 127 + (127 << 7) + (3 << 14) = 65535. A third byte of 0x04
  // is over the u16 limit of 3, and 0x83 asks for a fourth byte, so both are BozukTamsayi. {0xAC,
  // 0x02} is 44 + 2·128 = 300. A fifth u32 byte with 0x80 set is too long. The {0x80, 0x00, 0x55}
  // row reads 0 from two bytes and leaves the 0x55.
  const std::vector<Satir> tablo{
      {Genislik::U16, {0x00}, 0, Kusur::Yok},
      {Genislik::U16, {0x7F}, 127, Kusur::Yok},
      {Genislik::U16, {0x80, 0x01}, 128, Kusur::Yok},
      {Genislik::U16, {0xFF, 0xFF, 0x03}, 65535, Kusur::Yok},
      {Genislik::U16, {0xFF, 0xFF, 0x04}, 0, Kusur::BozukTamsayi},
      {Genislik::U16, {0xFF, 0xFF, 0x83}, 0, Kusur::BozukTamsayi},
      {Genislik::U16, {0x80, 0x80, 0x00}, 0, Kusur::Yok},  // longest form, within the width
      {Genislik::U16, {0x80, 0x00, 0x55}, 0, Kusur::Yok, 1},
      {Genislik::U16, {0x80}, 0, Kusur::VeriBitti},
      {Genislik::U16, {}, 0, Kusur::VeriBitti},
      {Genislik::U32, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 4294967295u, Kusur::Yok},
      {Genislik::U32, {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, 0, Kusur::BozukTamsayi},
      {Genislik::U32, {0x80, 0x80, 0x80, 0x80, 0x80}, 0, Kusur::BozukTamsayi},
      {Genislik::U32, {0xAC, 0x02}, 300, Kusur::Yok},
      {Genislik::U32, {0x80, 0x80, 0x80, 0x80, 0x00}, 0, Kusur::Yok},
      {Genislik::U64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, U64_EN, Kusur::Yok},
      {Genislik::U64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, 0, Kusur::BozukTamsayi},
      {Genislik::U64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81}, 0, Kusur::BozukTamsayi},
      {Genislik::U64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, Kusur::VeriBitti},
  };
  for (std::size_t i = 0; i < tablo.size(); ++i) {
    auto& s = tablo[i];
    Okuyucu o(s.girdi);
    auto v = oku(o, s.g);
    EXPECT_EQ(o.kusur(), s.kusur) << "satır " << i;
    EXPECT_EQ(v, s.deger) << "satır " << i;
    EXPECT_EQ(o.kalan(), s.kalan) << "satır " << i;
  }
}

TEST(Ikili, YaziciEnKisaBicimiYazarVeOlcerAyniBoyuBulur) {
  struct Satir {
    Genislik g;
    std::uint64_t deger;
    Baytlar beklenen;
  };
  // 1 << 63 has nine zero 7-bit groups below it (63 = 9·7), so it takes nine 0x80 bytes and then
  // 0x01 in the tenth.
  const std::vector<Satir> tablo{
      {Genislik::U16, 0, {0x00}},
      {Genislik::U16, 127, {0x7F}},
      {Genislik::U16, 128, {0x80, 0x01}},
      {Genislik::U16, 65535, {0xFF, 0xFF, 0x03}},
      {Genislik::U32, 300, {0xAC, 0x02}},
      {Genislik::U32, 4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {Genislik::U64, std::numeric_limits<std::uint64_t>::max(),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {Genislik::U64, 1ull << 63, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
  };
  for (auto& s : tablo) {
    SCOPED_TRACE(s.deger);
    auto b = yazilan([&](auto& y) {
      switch (s.g) {
        // The casts do not narrow, because every row's value fits its width.
        case Genislik::U16: y.u16(static_cast<std::uint16_t>(s.deger)); break;
        case Genislik::U32: y.u32(static_cast<std::uint32_t>(s.deger)); break;
        case Genislik::U64: y.u64(s.deger); break;
      }
    });
    EXPECT_EQ(b, s.beklenen) << s.deger;
    Okuyucu o(b);
    EXPECT_EQ(oku(o, s.g), s.deger);
    EXPECT_EQ(o.kusur(), Kusur::Yok);
  }
}

TEST(Ikili, I16ZigzagIleYazilir) {
  struct Satir {
    std::int16_t deger;
    Baytlar beklenen;
  };
  // Zigzag interleaves signs: -1 → 1, 1 → 2, -64 → 127 (one byte) and 64 → 128 (two bytes). -32768
  // → 65535 and 32767 → 65534, the widest u16 forms.
  const std::vector<Satir> tablo{
      {0, {0x00}},          {-1, {0x01}},         {1, {0x02}},          {-2, {0x03}},
      {63, {0x7E}},         {-64, {0x7F}},        {64, {0x80, 0x01}},   {-32768, {0xFF, 0xFF, 0x03}},
      {32767, {0xFE, 0xFF, 0x03}},
  };
  for (auto& s : tablo) {
    SCOPED_TRACE(s.deger);
    auto b = yazilan([&](auto& y) { y.i16(s.deger); });
    EXPECT_EQ(b, s.beklenen) << s.deger;
    Okuyucu o(b);
    EXPECT_EQ(o.i16(), s.deger);
    EXPECT_EQ(o.kusur(), Kusur::Yok);
  }
}

TEST(Ikili, MantikVeSecenekYalnizSifirYaDaBir) {
  // Both readers get the same byte but report different fault classes, and a rejected byte reads
  // as false.
  for (std::uint8_t b : {0, 1, 2, 0x80, 0xFF}) {
    Baytlar veri{b};
    Okuyucu m(veri);
    EXPECT_EQ(m.mantik(), b == 1);
    EXPECT_EQ(m.kusur(), b <= 1 ? Kusur::Yok : Kusur::BozukMantik) << int(b);
    Okuyucu s(veri);
    EXPECT_EQ(s.secenek(), b == 1);
    EXPECT_EQ(s.kusur(), b <= 1 ? Kusur::Yok : Kusur::BozukSecenek) << int(b);
  }
}

TEST(Ikili, MetinUtf8OlmaliVeBoyuKalanaSigmali) {
  struct Satir {
    const char* ad;
    Baytlar girdi;
    std::string metin;
    Kusur kusur;
  };
  // Each bad row's length fits the input, so the fault comes from the UTF-8 check itself: an
  // incomplete sequence, an overlong form, a surrogate, or a lead byte cut off by the length. The
  // last two rows have lengths larger than what is left.
  const std::vector<Satir> tablo{
      {"boş", {0x00}, "", Kusur::Yok},
      {"Türkçe", {0x04, 'd', 0xC4, 0x9F, 'a'}, "d\xC4\x9F" "a", Kusur::Yok},
      {"yarım dizi", {0x02, 0xC3, 0x28}, "", Kusur::BozukUtf8},
      {"uzun biçim", {0x02, 0xC0, 0xAF}, "", Kusur::BozukUtf8},
      {"vekil", {0x03, 0xED, 0xA0, 0x80}, "", Kusur::BozukUtf8},
      {"kesik çok baytlı", {0x01, 0xC4}, "", Kusur::BozukUtf8},
      {"boy kalandan büyük", {0x05, 'a', 'b'}, "", Kusur::VeriBitti},
      {"dev boy", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a'}, "", Kusur::VeriBitti},
  };
  for (auto& s : tablo) {
    Okuyucu o(s.girdi);
    EXPECT_EQ(o.metin(), s.metin) << s.ad;
    EXPECT_EQ(o.kusur(), s.kusur) << s.ad;
  }
}

TEST(Ikili, BoyVeSayiKalanBaytlardanBuyukseAyirmadanReddedilir) {
  // Each would ask for exabytes if allocated before the check.
  const Baytlar dev{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x02};
  {
    Okuyucu o(dev);
    EXPECT_TRUE(o.baytlar().empty());
    EXPECT_EQ(o.kusur(), Kusur::VeriBitti);
  }
  {
    Okuyucu o(dev);
    // `liste_boyu` counts each element as at least one byte, so a count above `kalan()` fails just
    // as a byte length does.
    EXPECT_EQ(o.liste_boyu(), 0u);
    EXPECT_EQ(o.kusur(), Kusur::VeriBitti);
  }
  // A length equal to what is left is fine.
  const Baytlar tam{0x02, 0xAA, 0xBB};
  Okuyucu o(tam);
  EXPECT_EQ(o.baytlar(), (Baytlar{0xAA, 0xBB}));
  EXPECT_EQ(o.kusur(), Kusur::Yok);
}

TEST(Ikili, IlkKusurKalirVeSonrakiOkumalarSifirVerir) {
  // 0x02 is a bad bool. The following 0x05 and 0x01 would be a valid u32 and byte, yet both reads
  // return 0 because the first fault stays.
  const Baytlar veri{0x02, 0x05, 0x01};
  Okuyucu o(veri);
  EXPECT_FALSE(o.mantik());
  EXPECT_EQ(o.kusur(), Kusur::BozukMantik);
  EXPECT_EQ(o.u32(), 0u);
  EXPECT_EQ(o.bayt(), 0u);
  EXPECT_EQ(o.kusur(), Kusur::BozukMantik);
  EXPECT_EQ(o.kalan(), 0u);
}

TEST(Ikili, SiraSonVaryantiAsarsaAralikDisi) {
  const Baytlar veri{0x03, 0x04};
  Okuyucu o(veri);
  // `son` is the last valid index, inclusive: 3 is accepted, 4 is AralikDisi and reads as 0.
  EXPECT_EQ(o.sira(3), 3u);
  EXPECT_EQ(o.kusur(), Kusur::Yok);
  EXPECT_EQ(o.sira(3), 0u);
  EXPECT_EQ(o.kusur(), Kusur::AralikDisi);
}
