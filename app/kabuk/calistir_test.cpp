#include "app/kabuk/calistir.hpp"

#include <gtest/gtest.h>

#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "app/host/kullanim.hpp"
#include "app/host/uygulama_ayari.hpp"
#include "app/kabuk/tek_ornek.hpp"
#include "app/kabuk/tepsi.hpp"
#include "app/kabuk/test/kabuk_duzeni.hpp"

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

namespace {

// A UDP port can be bound again on the loopback address.
bool udp_bos(std::uint16_t port) {
  asio::io_context io;
  asio::ip::udp::socket s(io);
  std::error_code ec;
  s.open(asio::ip::udp::v4(), ec);
  if (!ec) s.bind({asio::ip::address_v4::any(), port}, ec);
  return !ec;
}

}  // namespace

// Quitting, in order: the single-instance listener and the host go first (a copy started meanwhile
// finds nobody to hand its request to, and the host's UDP port is free) and the usage is saved; the
// data folder stays held while the pages close and the platform ends what it started (the
// browsers, and the files they were opened on, live in the data folder), and goes only after that,
// when nothing more is written into it.
TEST(CalismaOlayi, CikistaVeriKlasoruPencerelerdenSonraBirakilir) {
  KabukDuzeni d;
  d.kabuk->tek_ornek_ayari = TekOrnekDinleyici::Ayar{.port = 0};
  ASSERT_TRUE(d.hazirla());
  ASSERT_TRUE(d.kabuk->tek_ornek);
  auto tek_ornek = d.kabuk->tek_ornek->port();
  ASSERT_TRUE(test::bekle([&] { return d.h.host->kesif.ile([](KesifYuvasi& k) { return k.quic_portu != 0; }); }));
  auto quic = d.h.host->kesif.ile([](KesifYuvasi& k) { return k.quic_portu; });
  ASSERT_FALSE(udp_bos(quic));
  BagliCihaz satir{.acik = test::anahtar_metni(1), .baslangic = d.h.host->simdi_ms()};
  d.h.host->baglilar.ile([&](auto& b) { b.push_back(satir); });
  d.h.saat.ilerlet(std::chrono::seconds(42));

  // What holds when the platform is told that the loop ends, and when it is to end what it started.
  std::vector<std::string> gorulen;
  d.sahte->platform->kaydedilince([&](const std::string& s) {
    if (s != "cikiyor" && s != "sonlandir") return;
    gorulen.push_back(s + (calisan_ornege_ilet({"p"}, {.port = tek_ornek}).value_or(false) ? " tek-ornek" : "") +
                      (udp_bos(quic) ? "" : " quic") +
                      (d.dosya("kullanim.json").find("\"toplam\": 42") != std::string::npos ? " kaydedildi" : "") +
                      (VeriKilidi::al(d.h.veri()) ? "" : " veri-klasoru"));
  });
  d.sahte->uygulama->cik(0);
  d.isle();
  ASSERT_TRUE(d.sahte->uygulama->dongu().bitti_mi());
  EXPECT_EQ(gorulen, (std::vector<std::string>{"cikiyor kaydedildi veri-klasoru", "sonlandir kaydedildi veri-klasoru"}));
  EXPECT_TRUE(VeriKilidi::al(d.h.veri())) << "another copy can take the data folder";
  auto yaz = d.h.host->uygulama_yaz({});
  ASSERT_FALSE(yaz);
  EXPECT_EQ(yaz.error().mesaj, "program kapanıyor");
}

// A restart whose new program cannot be started: the program keeps its data folder and goes on.
// The sessions stay listed and count on from the save (never twice), the windows there were come
// back in their first state, and the tray's status line says what happened.
TEST(CalismaOlayi, OlmayanYenidenBaslatmadaProgramSurer) {
  KabukDuzeni d;
  ASSERT_TRUE(d.hazirla());
  ASSERT_EQ(d.pencere_etiketleri(), (Etiketler{"menu", "ayarlar"}));
  auto once = d.pencere("ayarlar");
  ASSERT_TRUE(d.sahte->uygulama->pencere("ayarlar")->boyut_ayarla({500, 400}));
  auto baslangic = d.h.host->simdi_ms();
  BagliCihaz satir{.acik = test::anahtar_metni(1), .ad = "Tablet", .baslangic = baslangic};
  d.h.host->baglilar.ile([&](auto& b) { b.push_back(satir); });
  d.h.saat.ilerlet(std::chrono::milliseconds(42'500));

  d.sahte->yeniden_baslatma_hatasi("program yeniden başlatılamadı: Exec format error");
  std::optional<ortak::Sonuc<>> sonuc;
  d.sahte->uygulama->yeniden_baslat([&](ortak::Sonuc<> s) { sonuc = std::move(s); });
  d.isle();
  ASSERT_TRUE(sonuc);
  EXPECT_FALSE(*sonuc);
  EXPECT_FALSE(d.sahte->uygulama->dongu().bitti_mi());
  EXPECT_NE(d.dosya("kullanim.json").find("\"toplam\": 42"), std::string::npos) << "saved before the restart";
  EXPECT_EQ(d.h.host->baglilar.ile([](auto& b) { return b.size(); }), 1u) << "still listed";
  auto kilit = VeriKilidi::al(d.h.veri());
  ASSERT_FALSE(kilit) << "the data folder is still this program's";
  EXPECT_NE(kilit.error().mesaj.find("başka bir Ravez Oduvavi kullanıyor"), std::string::npos);

  EXPECT_EQ(d.pencere_etiketleri(), (Etiketler{"menu", "ayarlar"}));
  auto sonra = d.pencere("ayarlar");
  ASSERT_TRUE(once && sonra);
  EXPECT_NE(sonra->kimlik, once->kimlik) << "made anew";
  EXPECT_EQ(sonra->boyut, (masaustu::MantiksalBoyut{920, 640})) << "in its first state";
  EXPECT_FALSE(d.pencere("menu")->gorunur);

  durum_yay(*d.kabuk, **d.sahte);
  d.isle();
  EXPECT_EQ(d.sahte->platform->son_tepsi()->menu[0].metin, "Yeniden başlatılamadı: Ayarlar'a bakın");

  // The session goes on 10 s more; at quit it counts 52 s in all, as one session.
  d.h.saat.ilerlet(std::chrono::milliseconds(9'500));
  d.sahte->uygulama->cik(0);
  d.isle();
  auto kayit = kayit_oku(d.dosya("kullanim.json"));
  ASSERT_TRUE(kayit);
  EXPECT_EQ(kayit->cihazlar.at(satir.acik), (CihazKullanimi{baslangic, 52, 52}));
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
