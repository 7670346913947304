#include "app/kabuk/calistir.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/kabuk/test/kabuk_duzeni.hpp"
#include "app/uygulama_ayari.hpp"

using namespace app;
using app::test::KabukDuzeni;
using Etiketler = std::vector<std::string>;

namespace {

void son_surum_yaz(KabukDuzeni& d, std::string surum) {
  auto ayar = d.h.host->uygulama_ayari();
  ayar.son_surum = std::move(surum);
  ASSERT_TRUE(d.h.host->uygulama_yaz(std::move(ayar)));
}

}  // namespace

TEST(Calistir, IstenenPencereler) {
  using A = std::vector<std::string>;
  EXPECT_TRUE(cihaz_ekle_istendi(A{"p", "x", "--cihaz-ekle"}));
  EXPECT_TRUE(cihaz_ekle_istendi(A{"--cihaz-ekle"})) << "program yolu da sayılır";
  EXPECT_FALSE(cihaz_ekle_istendi(A{"p", "--cihaz-ekle=1", "--Cihaz-Ekle", " --cihaz-ekle"}));
  EXPECT_TRUE(ayarlar_istendi(A{"p", "--ayarlar"}));
  EXPECT_FALSE(ayarlar_istendi(A{"p", "--ayarlar "}));
}

TEST(Hazirla, IlkAcilistaAyarlarAcilirSurumYazilir) {
  KabukDuzeni d;
  ASSERT_TRUE(d.hazirla());
  // The panel first, hidden; then the settings window of a first start.
  EXPECT_EQ(d.pencere_etiketleri(), (Etiketler{"menu", "ayarlar"}));
  EXPECT_FALSE(d.pencere("menu")->gorunur);
  auto ayar = uygulama_ayari_oku(d.dosya("uygulama.json"));
  ASSERT_TRUE(ayar);
  EXPECT_EQ(ayar->son_surum, "0.1.0") << "ilk çalıştırma yalnız sürümü yazar";
  // The tray, the update loop and the first status.
  EXPECT_TRUE(d.sahte->platform->son_tepsi());
  EXPECT_EQ(d.guncelleyici->donguler, 1);
  EXPECT_EQ(d.durum_sayisi(), 1u);
  // The host runs: its QUIC endpoint is open.
  EXPECT_TRUE(d.h.host->sunucu.ile([](auto& s) { return s != nullptr; }) ||
              test::bekle([&] { return d.h.host->sunucu.ile([](auto& s) { return s != nullptr; }); }));
}

TEST(Hazirla, BilinenCihazVarkenPencereAcilmaz) {
  KabukDuzeni d;
  d.h.tani(1);
  son_surum_yaz(d, "0.1.0");
  ASSERT_TRUE(d.hazirla());
  EXPECT_EQ(d.pencere_etiketleri(), (Etiketler{"menu"}));
}

TEST(Hazirla, BaslangicPenceresiArgumanlarla) {
  struct Durum {
    std::vector<std::string> argumanlar;
    Etiketler pencereler;
  };
  for (auto& t : std::vector<Durum>{
           {{"--ayarlar"}, {"menu", "ayarlar"}},
           {{"--cihaz-ekle"}, {"menu", "cihaz-ekle"}},
           {{"--ayarlar", "--cihaz-ekle"}, {"menu", "cihaz-ekle"}},
           {{"--kur"}, {"menu"}},
       }) {
    KabukDuzeni d(t.argumanlar);
    d.h.tani(1);
    ASSERT_TRUE(d.hazirla());
    EXPECT_EQ(d.pencere_etiketleri(), t.pencereler) << t.argumanlar[0];
  }
}

TEST(Hazirla, YeniliklerBaskaSurumGorulduyseAcilir) {
  for (auto [son_surum, acilir] : {std::pair{"0.0.9", true}, {"0.1.0", false}, {"1.0.0", true}}) {
    KabukDuzeni d;
    d.h.tani(1);
    son_surum_yaz(d, son_surum);
    ASSERT_TRUE(d.hazirla());
    EXPECT_EQ(d.pencere("yenilikler").has_value(), acilir) << son_surum;
    EXPECT_EQ(d.h.host->uygulama_ayari().son_surum, son_surum) << "sayfa görüldü diyene kadar kalır";
  }
}

TEST(PencereOlayi, CihazEkleKapanincaEslesmeBiter) {
  KabukDuzeni d;
  d.h.tani(1);
  ASSERT_TRUE(d.hazirla());
  ASSERT_TRUE(d.komut("pencere", R"({"ad": "cihaz-ekle"})").sonuc);
  ASSERT_TRUE(d.komut("eslesme", R"({"acik": true})", "cihaz-ekle").sonuc);
  ASSERT_TRUE(d.h.host->eslesme_acik->load());
  auto once = d.durum_sayisi();
  ASSERT_TRUE(d.sahte->uygulama->pencere("cihaz-ekle")->kapat());
  d.isle();
  EXPECT_FALSE(d.h.host->eslesme_acik->load());
  EXPECT_EQ(d.durum_sayisi(), once + 1);
  // Other windows closing change nothing.
  ASSERT_TRUE(d.komut("eslesme", R"({"acik": true})").sonuc);
  ASSERT_TRUE(d.komut("pencere", R"({"ad": "yenilikler"})").sonuc);
  ASSERT_TRUE(d.sahte->uygulama->pencere("yenilikler")->kapat());
  d.isle();
  EXPECT_TRUE(d.h.host->eslesme_acik->load());
}

TEST(CalismaOlayi, SonPencereKapanincaTepsideKalirCikistaKullanimKaydedilir) {
  KabukDuzeni d;
  d.h.tani(1);
  ASSERT_TRUE(d.hazirla());
  ASSERT_TRUE(d.komut("pencere", R"({"ad": "ayarlar"})").sonuc);
  // Every window gone (the panel too): the framework asks to exit without a code; refused.
  for (auto& e : d.pencere_etiketleri()) ASSERT_TRUE(d.sahte->uygulama->pencere(e)->kapat());
  d.isle();
  EXPECT_FALSE(d.sahte->uygulama->dongu().bitti_mi());

  BagliCihaz satir;
  satir.acik = test::anahtar_metni(1);
  satir.ad = "Tablet";
  satir.baslangic = d.h.host->simdi_ms();
  d.h.host->baglilar.ile([&](auto& b) { b.push_back(satir); });
  d.h.saat.ilerlet(std::chrono::seconds(42));
  d.sahte->uygulama->cik(0);
  d.isle();
  EXPECT_TRUE(d.sahte->uygulama->dongu().bitti_mi());
  auto kullanim = d.dosya("kullanim.json");
  EXPECT_NE(kullanim.find(satir.acik), std::string::npos) << kullanim;
  EXPECT_NE(kullanim.find("\"toplam\": 42"), std::string::npos) << kullanim;
}

TEST(CalismaOlayi, YenidenBaslamadanOnceKullanimKaydedilir) {
  KabukDuzeni d;
  ASSERT_TRUE(d.hazirla());
  BagliCihaz satir;
  satir.acik = test::anahtar_metni(2);
  satir.baslangic = d.h.host->simdi_ms();
  d.h.host->baglilar.ile([&](auto& b) { b.push_back(satir); });
  d.sahte->uygulama->yeniden_baslat();
  d.isle();
  EXPECT_NE(d.dosya("kullanim.json").find(satir.acik), std::string::npos);
}

TEST(Bildiriciler, UygulamaGidinceBirSeyYapmaz) {
  auto d = std::make_unique<KabukDuzeni>();
  auto bildir = durum_bildirici(d->kabuk);
  auto ac = cihaz_ekle_acici(d->kabuk);
  bildir();
  ac();
  d->isle();
  EXPECT_EQ(d->durum_sayisi(), 1u);
  EXPECT_TRUE(d->pencere("cihaz-ekle"));
  d.reset();
  bildir();
  ac();
}
