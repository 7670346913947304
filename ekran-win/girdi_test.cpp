#include <gtest/gtest.h>

#include <cmath>

#include "ekran-win/girdi.hpp"
#include "ekran-win/girdi_kaydi.hpp"
#include "ekran-win/tarama_kodu.hpp"

using namespace ekranwin;
namespace g = ekran::girdi;
using E = ekran::KalemEvresi;

namespace {

struct Kurulum {
  GirdiKaydi* kayit;
  std::unique_ptr<EkranGirdisi> girdi;
};

Kurulum kur(EkranBilgisi ekran, SanalMasaustu masaustu = {0, 0, 3840, 1080}) {
  auto k = std::make_unique<GirdiKaydi>(masaustu);
  auto* p = k.get();
  return {p, std::make_unique<EkranGirdisi>(std::move(k), std::move(ekran), true)};
}

const EkranBilgisi SAGDAKI{"\\\\.\\DISPLAY2", 1920, 0, 1920, 1080, false};

// Refuses the pen as told (the device, or the samples) and counts removals of the device.
class KalemiReddeden final : public GirdiAygiti {
 public:
  explicit KalemiReddeden(GirdiKaydi& ic) : ic_(ic) {}
  bool aygit_reddet = false, ornek_reddet = false;
  int* birakma = nullptr;
  SanalMasaustu sanal_masaustu() override { return ic_.sanal_masaustu(); }
  std::optional<EkranBilgisi> ekran(const std::string& ad) override { return ic_.ekran(ad); }
  void fare_gonder(std::span<const FareGirdisi> g) override { ic_.fare_gonder(g); }
  void klavye_gonder(const KlavyeGirdisi& g) override { ic_.klavye_gonder(g); }
  bool kalem_aygiti_olustur() override { return !aygit_reddet && ic_.kalem_aygiti_olustur(); }
  bool kalem_gonder(const KalemOrnegi& o) override { return !ornek_reddet && ic_.kalem_gonder(o); }
  void kalem_aygiti_birak() override {
    if (birakma) ++*birakma;
    ic_.kalem_aygiti_birak();
  }

 private:
  GirdiKaydi& ic_;
};

}  // namespace

TEST(Enjektor, MutlakFareSanalMasaustuneGoreOlceklenir) {
  auto k = kur(SAGDAKI);
  EXPECT_EQ(k.girdi->uygula(g::FareMutlak{0, 0}), std::nullopt);
  ASSERT_EQ(k.kayit->fare.size(), 1u);
  const FareGirdisi beklenen{yuvarla_doyur(1920.0 * 65535 / 3839), 0, 0, 0xC001};
  EXPECT_EQ(k.kayit->fare[0], std::vector{beklenen});

  // The last peer value is the output's last pixel.
  auto [px, py] = noktayi_esle(SAGDAKI, 65535, 65535);
  EXPECT_EQ(px, 1920 + 1919);
  EXPECT_EQ(py, 1079);
  // A zero-width output maps every x to its left edge.
  EXPECT_EQ(noktayi_esle({"", 100, 0, 0, 10, false}, 40000, 0).first, 100);
  // A tiny virtual desktop divides by 1.
  auto kucuk = kur({"", 0, 0, 2, 2, true}, {0, 0, 2, 2});
  kucuk.girdi->uygula(g::FareMutlak{65535, 65535});
  EXPECT_EQ(kucuk.kayit->fare[0][0].dx, 65535);
}

TEST(Enjektor, YuvarlamaVeDoyurma) {
  EXPECT_EQ(yuvarla_doyur(2.5), 3);
  EXPECT_EQ(yuvarla_doyur(-2.5), -3);
  EXPECT_EQ(yuvarla_doyur(1e12), INT32_MAX);
  EXPECT_EQ(yuvarla_doyur(-1e12), INT32_MIN);
  EXPECT_EQ(yuvarla_doyur(std::nan("")), 0);
}

TEST(Enjektor, DugmeTekerlekTusVeGoreliHareket) {
  auto k = kur(SAGDAKI);
  struct Satir {
    ekran::Girdi girdi;
    std::vector<FareGirdisi> fare;
  };
  const std::vector<Satir> tablo{
      {g::FareTusu{0, true}, {{0, 0, 0, 0x2}}},
      {g::FareTusu{0, false}, {{0, 0, 0, 0x4}}},
      {g::FareTusu{1, true}, {{0, 0, 0, 0x8}}},
      {g::FareTusu{1, false}, {{0, 0, 0, 0x10}}},
      {g::FareTusu{7, true}, {{0, 0, 0, 0x20}}},
      {g::FareTusu{2, false}, {{0, 0, 0, 0x40}}},
      {g::Tekerlek{-240, 120}, {{0, 0, 120, 0x800}, {0, 0, -240, 0x1000}}},
      {g::Tekerlek{0, -30}, {{0, 0, -30, 0x800}}},
      {g::Tekerlek{0, 0}, {}},
      {g::FareGoreli{-5, 7}, {{-5, 7, 0, 0x1}}},
  };
  for (auto& t : tablo) {
    k.kayit->fare.clear();
    k.girdi->uygula(t.girdi);
    ASSERT_EQ(k.kayit->fare.size(), 1u) << t.girdi.index();
    EXPECT_EQ(k.kayit->fare[0], t.fare) << t.girdi.index();
  }
  k.girdi->uygula(g::Tus{0x53, true, false});
  k.girdi->uygula(g::Tus{0x1E, false, true});
  EXPECT_EQ(k.kayit->klavye, (std::vector<KlavyeGirdisi>{{0x53, 0xB}, {0x1E, 0x8}}));
}

TEST(Enjektor, KisayolBasmaSonraTersSiradaBirakma) {
  auto k = kur(SAGDAKI);
  k.girdi->uygula(g::Kisayol{ekran::KisayolKomutu::Kopyala});
  EXPECT_EQ(k.kayit->klavye, (std::vector<KlavyeGirdisi>{{0x1D, 0x8}, {0x2E, 0x8}, {0x2E, 0xA}, {0x1D, 0xA}}));
}

TEST(Enjektor, KalemDurumMakinesi) {
  auto k = kur(SAGDAKI);
  struct Satir {
    E evre;
    std::uint16_t basinc;
    std::uint32_t bayraklar, dugme, beklenen_basinc;
  };
  const std::vector<Satir> tablo{
      {E::Temas, 10, 0x10000 | 0x4 | 0x2 | 0x1, 1, 1},  // touch-down without hover: DOWN, INCONTACT, INRANGE, NEW
      {E::Temas, 65535, 0x20000 | 0x4 | 0x2, 0, 1024},
      {E::Havada, 500, 0x40000 | 0x2, 2, 0},
      {E::Havada, 0, 0x20000 | 0x2, 0, 0},
      {E::Temas, 32768, 0x10000 | 0x4 | 0x2, 1, 512},
      {E::Ayrildi, 0, 0x40000, 2, 0},       // lifts the pen: UP, no INRANGE
      {E::Havada, 0, 0x20000 | 0x2 | 0x1, 0, 0},  // back in range: NEW again
      {E::Ayrildi, 0, 0x20000, 0, 0},
      {E::Ayrildi, 0, 0x20000, 0, 0},
  };
  for (auto& t : tablo) k.girdi->uygula(g::Kalem{0, 65535, t.basinc, 10, -20, t.evre});
  ASSERT_EQ(k.kayit->kalem.ornekler.size(), tablo.size());
  EXPECT_EQ(k.kayit->kalem.aygit_olusturma, 1);
  for (std::size_t i = 0; i < tablo.size(); ++i) {
    const auto& o = k.kayit->kalem.ornekler[i];
    EXPECT_EQ(o.bayraklar, tablo[i].bayraklar) << i;
    EXPECT_EQ(o.dugme, tablo[i].dugme) << i;
    EXPECT_EQ(o.basinc, tablo[i].beklenen_basinc) << i;
    EXPECT_EQ(o.maske, 0xDu);
    EXPECT_EQ(o.x, 1920);
    EXPECT_EQ(o.y, 1079);
    EXPECT_EQ(o.egim_x, 10);
    EXPECT_EQ(o.egim_y, -20);
  }
}

TEST(Enjektor, KalemEgimiSinirlanirVeDurumYalnizBasariylaDegisir) {
  GirdiKaydi ic({0, 0, 1920, 1080});
  auto reddeden = std::make_unique<KalemiReddeden>(ic);
  auto* r = reddeden.get();
  EkranGirdisi girdi(std::move(reddeden), {"", 0, 0, 1920, 1080, true}, true);

  r->aygit_reddet = true;
  girdi.uygula(g::Kalem{0, 0, 100, 0, 0, E::Temas});
  EXPECT_TRUE(ic.kalem.ornekler.empty());
  EXPECT_FALSE(girdi.temasta());
  r->aygit_reddet = false;

  // A refused sample does not move the state: the next touch is still a touch-down.
  r->ornek_reddet = true;
  girdi.uygula(g::Kalem{0, 0, 100, 0, 0, E::Temas});
  EXPECT_FALSE(girdi.temasta());
  EXPECT_FALSE(girdi.menzilde());
  r->ornek_reddet = false;
  girdi.uygula(g::Kalem{0, 0, 100, -128, 127, E::Temas});
  ASSERT_EQ(ic.kalem.ornekler.size(), 1u);
  EXPECT_EQ(ic.kalem.ornekler[0].bayraklar, 0x10000u | 0x4 | 0x2 | 0x1);
  EXPECT_EQ(ic.kalem.ornekler[0].egim_x, -90);
  EXPECT_EQ(ic.kalem.ornekler[0].egim_y, 90);
  EXPECT_EQ(ic.kalem.aygit_olusturma, 1);
  EXPECT_TRUE(girdi.temasta());
}

TEST(Enjektor, KalemAygitiEnjektorleBirlikteKalkar) {
  GirdiKaydi ic({});
  int birakma = 0;
  auto izleyen = [&] {
    auto a = std::make_unique<KalemiReddeden>(ic);
    a->birakma = &birakma;
    return a;
  };
  { EkranGirdisi kalemsiz(izleyen(), {}, true); }
  EXPECT_EQ(birakma, 0);  // never made, never removed
  {
    EkranGirdisi girdi(izleyen(), {}, true);
    girdi.uygula(g::Kalem{});
    girdi.uygula(g::Kalem{});
  }
  EXPECT_EQ(birakma, 1);
}

TEST(Enjektor, BirakilirkenBasiliKalanTusVeDugmelerBirakilir) {
  GirdiKaydi ic({0, 0, 1920, 1080});
  {
    EkranGirdisi girdi(std::make_unique<KalemiReddeden>(ic), {"", 0, 0, 1920, 1080, true}, true);
    girdi.uygula(g::FareTusu{0, true});
    girdi.uygula(g::FareTusu{1, true});
    girdi.uygula(g::FareTusu{1, false});
    girdi.uygula(g::FareTusu{9, true});          // middle
    girdi.uygula(g::Kisayol{ekran::KisayolKomutu::Yapistir});  // releases what it presses
    girdi.uygula(g::Tus{0x1D, false, true});     // left Ctrl
    girdi.uygula(g::Tus{0x1E, false, true});     // A, held: the peer repeats it
    girdi.uygula(g::Tus{0x1E, false, true});
    girdi.uygula(g::Tus{0x1D, true, true});      // right Ctrl, released
    girdi.uygula(g::Tus{0x1D, true, false});
    girdi.uygula(g::Tus{0x2A, false, false});    // a release without a press
    ic.fare.clear();
    ic.klavye.clear();
  }
  // Buttons first, then keys, the last pressed first; each once.
  EXPECT_EQ(ic.fare, (std::vector<std::vector<FareGirdisi>>{{{0, 0, 0, FARE_SOL_BIRAK}}, {{0, 0, 0, FARE_ORTA_BIRAK}}}));
  EXPECT_EQ(ic.klavye, (std::vector<KlavyeGirdisi>{{0x1E, 0xA}, {0x1D, 0xA}}));

  // Nothing held: nothing sent.
  { EkranGirdisi bos(std::make_unique<KalemiReddeden>(ic), {}, true); }
  EXPECT_EQ(ic.fare.size(), 2u);
  EXPECT_EQ(ic.klavye.size(), 2u);
}

TEST(Enjektor, TaramaKodlari) {
  EXPECT_EQ(tarama_kodundan_tus(0x1E, false), 30);  // A
  EXPECT_EQ(tarama_kodundan_tus(0x1D, false), 29);  // left Ctrl
  EXPECT_EQ(tarama_kodundan_tus(0x1D, true), 97);   // right Ctrl
  EXPECT_EQ(tarama_kodundan_tus(0x48, true), 103);  // Up
  EXPECT_EQ(tarama_kodundan_tus(0x53, true), 111);  // Delete
  EXPECT_EQ(tarama_kodundan_tus(0x53, false), 83);  // keypad .
  EXPECT_EQ(tarama_kodundan_tus(0x00, false), std::nullopt);
  EXPECT_EQ(tarama_kodundan_tus(0x1E, true), std::nullopt);
  EXPECT_EQ(tarama_kodundan_tus(0xE01D, false), std::nullopt);
}
