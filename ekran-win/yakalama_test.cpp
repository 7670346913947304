#include <gtest/gtest.h>

#include <deque>

#include "ekran-win/test/sahte_cogaltma.hpp"
#include "ekran-win/yakalama.hpp"

using namespace ekranwin;
using ekranwin::test::SahteYakalamaSistemi;

namespace {

Doku duz(std::uint32_t w, std::uint32_t h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  Doku d = Doku::yeni(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      auto* p = d.piksel(x, y);
      p[0] = b, p[1] = g, p[2] = r, p[3] = 0x77;
    }
  return d;
}

CogaltmaKaresi yeni_goruntu(Doku& d, std::optional<SatirKumesi> degisen = std::nullopt) {
  CogaltmaKaresi k;
  k.son_sunum = 1;
  k.masaustu = d.alan();
  k.degisen = std::move(degisen);
  return k;
}

CogaltmaKaresi fare(std::int32_t x, std::int32_t y, std::uint32_t sekil_boyu = 0) {
  CogaltmaKaresi k;
  k.son_fare = 1;
  k.imlec_gorunur = true;
  k.imlec_x = x;
  k.imlec_y = y;
  k.sekil_boyu = sekil_boyu;
  return k;
}

// A new image and a pointer change in one acquire.
CogaltmaKaresi fareli(Doku& d, std::int32_t x, std::int32_t y, std::uint32_t sekil_boyu = 0) {
  auto k = fare(x, y, sekil_boyu);
  k.son_sunum = 1;
  k.masaustu = d.alan();
  return k;
}

std::vector<SatirAraligi> satirlar(const YakalananKare& k) { return k.degisen.araliklar(); }

class Yakalama : public ::testing::Test {
 protected:
  void SetUp() override {
    sistem.liste = {{"\\\\.\\DISPLAY1", 0, 0, 8, 8, false}, {"\\\\.\\DISPLAY2", 8, 0, 4, 4, false}};
    auto y = yakalayici_ac(sistem, std::nullopt);
    ASSERT_TRUE(y) << y.error().mesaj;
    yak = std::move(*y);
  }
  auto& kareler() { return sistem.durum->kareler; }
  void renkli_sekil(std::uint32_t w, std::uint32_t h, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                    std::uint8_t a, std::uint32_t tur = ImlecRenkli) {
    sistem.durum->sekil.clear();
    for (std::uint32_t i = 0; i < w * h; ++i) sistem.durum->sekil.insert(sistem.durum->sekil.end(), {b, g, r, a});
    sistem.durum->sekil_bilgisi = {tur, w, h, w * 4};
  }
  std::array<std::uint8_t, 4> piksel(const YakalananKare& k, std::uint32_t x, std::uint32_t y) {
    auto* p = k.goruntu.piksel(x, y);
    return {p[0], p[1], p[2], p[3]};
  }

  SahteYakalamaSistemi sistem;
  Yakalayici yak;
  Doku masaustu = duz(8, 8, 10, 20, 30);
  const Doku temiz = masaustu;
  std::deque<Doku> zeminler;  // images handed out stay alive: capture puts pixels back into them
};

}  // namespace

TEST_F(Yakalama, ZamanAsimiHicbirSeyVermezImlecDegismez) {
  kareler().push_back(fare(2, 3, 0));
  kareler().push_back(yeni_goruntu(masaustu));
  ASSERT_TRUE(kare_yakala(yak, 5));  // pointer only, no clean image yet: nothing
  auto k = kare_yakala(yak, 5);
  ASSERT_TRUE(k && *k);
  auto once = yak.imlec;
  auto bos = kare_yakala(yak, 7);
  ASSERT_TRUE(bos);
  EXPECT_FALSE(*bos);
  EXPECT_EQ(yak.imlec.x, once.x);
  EXPECT_EQ(yak.imlec.gorunur, once.gorunur);
  EXPECT_EQ(sistem.durum->beklemeler.back(), 7u);
  EXPECT_EQ(sistem.durum->birakma, 2);  // every acquire but the time-out is released
}

TEST_F(Yakalama, IlkGoruntudenOnceFareHareketiHicbirSeyVermez) {
  renkli_sekil(2, 2, 255, 255, 255, 255);
  kareler().push_back(fare(1, 1, 16));
  auto k = kare_yakala(yak, 1);
  ASSERT_TRUE(k);
  EXPECT_FALSE(*k);
  EXPECT_EQ(yak.imlec.sekil.size(), 16u);  // the shape is kept for later frames
}

TEST_F(Yakalama, YalnizFareHareketiTemizGoruntudenYenidenKurar) {
  renkli_sekil(2, 2, 255, 255, 255, 255);
  kareler().push_back(fareli(masaustu, 0, 0, 16));
  auto k1 = kare_yakala(yak, 1);
  ASSERT_TRUE(k1 && *k1);
  EXPECT_EQ(piksel(**k1, 0, 0)[0], 255);
  // No copy: the frame is the duplication's own image with the pointer drawn into it.
  EXPECT_EQ((*k1)->goruntu.veri, masaustu.veri.data());
  kareler().push_back(fare(5, 5));
  auto k2 = kare_yakala(yak, 1);
  ASSERT_TRUE(k2 && *k2);
  EXPECT_EQ((*k2)->goruntu.veri, masaustu.veri.data());
  EXPECT_EQ(piksel(**k2, 0, 0), (std::array<std::uint8_t, 4>{10, 20, 30, 0x77}));  // clean again
  EXPECT_EQ(piksel(**k2, 5, 5)[0], 255);
  EXPECT_EQ(piksel(**k2, 7, 7)[0], 10);  // clipped at the right and bottom edges (5 + 2 = 7)
  // Only the rows the pointer left and the rows it reached changed.
  EXPECT_EQ(satirlar(**k2), (std::vector<SatirAraligi>{{0, 2}, {5, 7}}));
}

// The duplication always gets its image back as it handed it out, whatever the acquire brings.
TEST_F(Yakalama, ImlecAltiSonrakiAlimdanOnceGeriKonur) {
  renkli_sekil(3, 3, 0, 0, 0, 255);
  std::vector<bool> temiz_miydi;
  sistem.durum->alirken = [&] { temiz_miydi.push_back(masaustu.veri == temiz.veri); };
  kareler().push_back(fareli(masaustu, 2, 2, 36));
  ASSERT_TRUE(kare_yakala(yak, 1).value());
  EXPECT_NE(masaustu.veri, temiz.veri);  // the pointer is in it now
  ASSERT_FALSE(kare_yakala(yak, 1).value());  // nothing new
  EXPECT_NE(masaustu.veri, temiz.veri);  // the image still shows the pointer
  kareler().push_back(fare(4, 1));
  ASSERT_TRUE(kare_yakala(yak, 1).value());
  kareler().push_back(ortak::hata("erişim kaybedildi"));
  ASSERT_FALSE(kare_yakala(yak, 1));
  EXPECT_EQ(masaustu.veri, temiz.veri);
  EXPECT_EQ(temiz_miydi, (std::vector<bool>{true, true, true, true}));
}

TEST_F(Yakalama, DegisenSatirlarBildirilir) {
  renkli_sekil(2, 3, 255, 255, 255, 255);
  kareler().push_back(fareli(masaustu, 1, 1, 24));
  auto k = kare_yakala(yak, 1);
  ASSERT_TRUE(k && *k);
  EXPECT_EQ(satirlar(**k), (std::vector<SatirAraligi>{{0, 8}}));  // the first image: every row

  SatirKumesi iki;
  iki.ekle(6, 7);
  kareler().push_back(yeni_goruntu(masaustu, iki));
  k = kare_yakala(yak, 1);
  ASSERT_TRUE(k && *k);
  EXPECT_EQ(satirlar(**k), (std::vector<SatirAraligi>{{6, 7}}));  // the pointer stayed: its rows did not change
  EXPECT_EQ(piksel(**k, 1, 1)[0], 255);

  kareler().push_back(yeni_goruntu(masaustu));
  k = kare_yakala(yak, 1);
  ASSERT_TRUE(k && *k);
  EXPECT_EQ(satirlar(**k), (std::vector<SatirAraligi>{{0, 8}}));  // rows not given: every row

  // A failed acquire leaves the image without its pointer: those rows are owed to the next frame.
  kareler().push_back(ortak::hata("geçici"));
  ASSERT_FALSE(kare_yakala(yak, 1));
  kareler().push_back(yeni_goruntu(masaustu, SatirKumesi{}));
  k = kare_yakala(yak, 1);
  ASSERT_TRUE(k && *k);
  EXPECT_EQ(satirlar(**k), (std::vector<SatirAraligi>{{1, 4}}));
  EXPECT_EQ(piksel(**k, 1, 1)[0], 255);
}

TEST_F(Yakalama, KenardanTasanImlecIcKismindanCizilir) {
  // A 3×3 shape whose pixel (column c, row r) has blue = 10 r + c.
  sistem.durum->sekil.clear();
  for (std::uint8_t r = 0; r < 3; ++r)
    for (std::uint8_t c = 0; c < 3; ++c) sistem.durum->sekil.insert(sistem.durum->sekil.end(), {std::uint8_t(10 * r + c), 0, 0, 255});
  sistem.durum->sekil_bilgisi = {ImlecRenkli, 3, 3, 12};
  auto k = fareli(masaustu, -1, -2, 36);
  kareler().push_back(k);
  auto kare = kare_yakala(yak, 1);
  ASSERT_TRUE(kare && *kare);
  EXPECT_EQ(piksel(**kare, 0, 0)[0], 21);  // shape row 2, column 1
  EXPECT_EQ(piksel(**kare, 1, 0)[0], 22);
  EXPECT_EQ(piksel(**kare, 2, 0)[0], 10);  // outside the pointer
  EXPECT_EQ(piksel(**kare, 0, 1)[0], 10);

  for (auto [x, y] : {std::pair{-3, 0}, {0, -3}, {8, 0}, {0, 8}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 0}}) {
    kareler().push_back(fare(x, y));
    auto disarida = kare_yakala(yak, 1);
    ASSERT_TRUE(disarida && *disarida);
    EXPECT_EQ(masaustu.veri, temiz.veri) << x << "," << y;
  }
}

TEST_F(Yakalama, TekRenkSekilYarimYukseklikteVeMaskeleriyleCizilir) {
  // Reported 32 wide and 64 high: AND mask rows 0-31, XOR mask rows 32-63, pitch 4 bytes.
  std::vector<std::uint8_t> s(4 * 64, 0);
  s[0] = 0x80;             // row 0: pixel 0 AND=1, XOR=0 → unchanged
  s[0 + 32 * 4] = 0x00;
  s[4] = 0x80;             // row 1: pixel 0 AND=1, XOR=1 → inverted
  s[4 + 32 * 4] = 0x80;
  s[8] = 0x00;             // row 2: pixel 0 AND=0, XOR=1 → white
  s[8 + 32 * 4] = 0x80;    //        pixel 1 AND=0, XOR=0 → black
  sistem.durum->sekil = s;
  sistem.durum->sekil_bilgisi = {ImlecTekRenk, 32, 64, 4};
  auto k = fareli(masaustu, 0, 0, static_cast<std::uint32_t>(s.size()));
  kareler().push_back(k);
  auto kare = kare_yakala(yak, 1);
  ASSERT_TRUE(kare && *kare);
  EXPECT_EQ(yak.imlec.yukseklik, 32u);
  EXPECT_EQ(yak.imlec.genislik, 32u);
  EXPECT_EQ(piksel(**kare, 0, 0), (std::array<std::uint8_t, 4>{10, 20, 30, 0x77}));
  EXPECT_EQ(piksel(**kare, 0, 1), (std::array<std::uint8_t, 4>{10 ^ 0xFF, 20 ^ 0xFF, 30 ^ 0xFF, 0x77}));
  EXPECT_EQ(piksel(**kare, 0, 2), (std::array<std::uint8_t, 4>{255, 255, 255, 0x77}));
  EXPECT_EQ(piksel(**kare, 1, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 0x77}));
}

TEST_F(Yakalama, RenkliVeMaskeliSekillerinKarisimi) {
  struct Satir {
    std::uint32_t tur;
    std::uint8_t kaynak, a, zemin, beklenen;
  };
  const std::vector<Satir> tablo{
      {ImlecRenkli, 200, 0, 50, 50},        // alpha 0 leaves the screen
      {ImlecRenkli, 200, 255, 50, 200},     // alpha 255 replaces it
      {ImlecRenkli, 255, 128, 0, 128},      // alpha 128 over 0 with 255
      {ImlecMaskeli, 200, 0, 50, 200},      // mask 0 copies the shape pixel
      {ImlecMaskeli, 0x0F, 1, 0xF0, 0xFF},  // mask set XORs it in
      {3, 200, 255, 50, 50},                // unknown kind: no pointer, frame still returned
  };
  for (auto& s : tablo) {
    Doku& zemin = zeminler.emplace_back(duz(8, 8, s.zemin, s.zemin, s.zemin));
    renkli_sekil(1, 1, s.kaynak, s.kaynak, s.kaynak, s.a, s.tur);
    auto k = fareli(zemin, 4, 4, 4);
    kareler().push_back(k);
    auto kare = kare_yakala(yak, 1);
    ASSERT_TRUE(kare && *kare) << s.tur;
    EXPECT_EQ(piksel(**kare, 4, 4), (std::array<std::uint8_t, 4>{s.beklenen, s.beklenen, s.beklenen, 0x77}))
        << s.tur << " " << int(s.a);
  }
}

TEST_F(Yakalama, OkunamayanSekilEskisiniBirakir) {
  renkli_sekil(1, 1, 1, 2, 3, 255);
  auto k = fareli(masaustu, 0, 0, 4);
  kareler().push_back(k);
  ASSERT_TRUE(kare_yakala(yak, 1));
  sistem.durum->sekil_hatasi = true;
  kareler().push_back(fare(1, 1, 64));
  auto kare = kare_yakala(yak, 1);
  ASSERT_TRUE(kare && *kare);
  EXPECT_EQ(yak.imlec.sekil.size(), 4u);
  EXPECT_EQ(piksel(**kare, 1, 1)[2], 3);
}

TEST_F(Yakalama, HatalarVeBirakma) {
  kareler().push_back(ortak::hata("erişim kaybedildi"));
  auto k = kare_yakala(yak, 1);
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().mesaj, "ekran karesi alınamadı: erişim kaybedildi");
  EXPECT_EQ(sistem.durum->birakma, 0);  // a failed acquire holds nothing

  CogaltmaKaresi resimsiz;
  resimsiz.son_sunum = 1;
  kareler().push_back(resimsiz);
  k = kare_yakala(yak, 1);
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().mesaj, "kare yok");
  EXPECT_EQ(sistem.durum->birakma, 1);

  // The image size is fixed for a capture: a different one is refused, not copied past the end.
  kareler().push_back(yeni_goruntu(masaustu));
  ASSERT_TRUE(kare_yakala(yak, 1));
  Doku& buyuk = zeminler.emplace_back(duz(16, 8, 1, 1, 1));
  kareler().push_back(yeni_goruntu(buyuk));
  k = kare_yakala(yak, 1);
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().mesaj, "doku boyutu uyuşmuyor (16×8 → 8×8)");
  EXPECT_EQ(sistem.durum->birakma, 3);
}

TEST(YakalamaAcma, EkranAdiYalnizAsciiBuyukKucukHarfiGozArdiEder) {
  SahteYakalamaSistemi s;
  s.liste = {{"\\\\.\\DISPLAY1", 0, 0, 8, 8, false}, {"EKRAN-İ", -8, 0, 8, 8, false}, {"abcÇ", 8, 0, 8, 8, false}};
  struct Satir {
    std::optional<std::string> ad;
    std::string beklenen;  // empty: not found
  };
  const std::vector<Satir> tablo{
      {std::nullopt, "\\\\.\\DISPLAY1"},
      {"\\\\.\\display1", "\\\\.\\DISPLAY1"},
      {"\\\\.\\DISPLAY", ""},
      {"\\\\.\\DISPLAY12", ""},
      {"ekran-İ", "EKRAN-İ"},
      {"ekran-i", ""},
      {"ABCÇ", "abcÇ"},
      {"ABCç", ""},
  };
  for (auto& t : tablo) {
    auto y = yakalayici_ac(s, t.ad);
    if (t.beklenen.empty()) {
      ASSERT_FALSE(y) << *t.ad;
      EXPECT_EQ(y.error().mesaj, "monitör bulunamadı: " + *t.ad);
    } else {
      ASSERT_TRUE(y) << t.ad.value_or("-");
      EXPECT_EQ(y->ekran.ad, t.beklenen);
    }
  }
  s.liste[0].x = 1;
  auto y = yakalayici_ac(s, std::nullopt);
  ASSERT_FALSE(y);
  EXPECT_EQ(y.error().mesaj, "monitör bulunamadı: birincil");

  auto liste = ekranlari_listele(s);
  ASSERT_TRUE(liste);
  EXPECT_FALSE((*liste)[0].birincil);

  s.liste[0].x = 0;
  s.cogaltma_hatasi = "erişim reddedildi";
  y = yakalayici_ac(s, std::nullopt);
  ASSERT_FALSE(y);
  EXPECT_EQ(y.error().mesaj, "ekran çoğaltılamadı (\\\\.\\DISPLAY1): erişim reddedildi");
}
