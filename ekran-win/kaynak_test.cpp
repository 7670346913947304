/*
 * Tests kare_kaynagi_olustur and EkranKaynagi against fakes: a capture system with two outputs, a
 * virtual display that records its calls, a scripted encoder and a manual clock. KaynakFabrika
 * wires these into a KaynakOrtami and keeps a pointer to the last input recorder made; KaynakKare
 * builds a mirror-mode source on top and feeds it images. Factory tests cover which output is
 * captured, the touch-pad path and the rollback of the virtual display after setup failures. Frame
 * tests cover wait limits, key-frame requests, congestion, capture timestamps, queued packets,
 * error text and bit-rate scaling.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ekran-win/ekran_kaynagi.hpp"
#include "ekran-win/girdi.hpp"
#include "ekran-win/girdi_kaydi.hpp"
#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ekran-win/test/sahte_cogaltma.hpp"
#include "ekran-win/test/sahte_kodlayici.hpp"

using namespace ekranwin;
using namespace std::chrono_literals;
using ekran::EkranKipi;

namespace {

// Records every call as a string; bring-up returns `sonuc`, and switching always fails so the
// tests show the factory and source ignore that result.
class SahteSanalEkran final : public SanalEkranDenetimi {
 public:
  bool kurulu = true;
  ortak::Sonuc<EkranBilgisi> sonuc = EkranBilgisi{"SANAL", 64, 0, 48, 40, false};
  std::vector<std::string> cagrilar;

  bool surucu_kurulu_mu() override { return kurulu; }
  ortak::Sonuc<EkranBilgisi> sanal_ekrani_hazirla(std::uint32_t g, std::uint32_t y, std::uint32_t hz,
                                                  ekran::Yerlesim yer, std::optional<std::uint16_t> kayma) override {
    // Placement is printed as its integer value and a missing offset as 0, giving strings like
    // "hazirla 32×16 @60 1 250".
    cagrilar.push_back(fmt::format("hazirla {}×{} @{} {} {}", g, y, hz, static_cast<int>(yer), kayma.value_or(0)));
    return sonuc;
  }
  ortak::Sonuc<void> sanal_ekran_etkinlestir(bool ac) override {
    cagrilar.push_back(ac ? "ac" : "kapat");
    return ortak::hata("kapatılamadı");  // ignored by the callers
  }
};

// Every byte gets `v`, so the image's luma is uniform and easy to tell apart after encoding.
Doku duz(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
  Doku d = Doku::yeni(w, h);
  std::fill(d.veri.begin(), d.veri.end(), v);
  return d;
}

class KaynakFabrika : public ::testing::Test {
 protected:
  void SetUp() override {
    // DISPLAY1 at x 0 is 64×32 and DISPLAY2 sits right of it at x 64, 32×32.
    sistem.liste = {{"\\\\.\\DISPLAY1", 0, 0, 64, 32, false}, {"\\\\.\\DISPLAY2", 64, 0, 32, 32, false}};
    // IkiPaketAyniZamanlaSiraylaVerilir sets this to 0 when the first picture must yield no packet
    // at once.
    senaryo->her_girdide = 1;
    ortam.yakalama = &sistem;
    ortam.sanal = &sanal;
    ortam.kodlayicilar = test::sahte_bulucu(senaryo);
    ortam.saat = &saat;
    ortam.cikti = &cikti;
    // Stores the recorder's address so hedef_kose can read what the injector sent, with the
    // desktop built from the listed outputs.
    ortam.girdi_aygiti = [this](const std::vector<EkranBilgisi>& e) {
      auto k = std::make_unique<GirdiKaydi>(masaustu_siniri(e));
      kayit = k.get();
      return ortak::Sonuc<std::unique_ptr<GirdiAygiti>>(std::move(k));
    };
    ayar.genislik = 32;
    ayar.yukseklik = 16;
    ayar.hz = 60;
    cihaz.yerlesim = ekran::Yerlesim::Sag;
    cihaz.kayma = 250;
  }
  ortak::Sonuc<ekran::KaynakCifti> olustur(std::optional<std::string> ad = std::nullopt, bool sanal_ekran = true) {
    return kare_kaynagi_olustur(ortam, ad, sanal_ekran, ayar, cihaz, 5000);
  }
  // Where the injector aims: the pixel the peer's top-left corner maps to.
  std::pair<std::int32_t, std::int32_t> hedef_kose(ekran::GirdiEnjektoru& g) {
    // Inverts the absolute mapping: pixel = desktop origin + dx·(width − 1)/65535. SANAL at x 64
    // on a 0..112 desktop sends a dx that maps back to 64.
    kayit->fare.clear();
    g.uygula(ekran::girdi::FareMutlak{0, 0});
    const auto m = kayit->sanal_masaustu();
    const auto& f = kayit->fare.at(0).at(0);
    return {m.x + yuvarla_doyur(f.dx * double(m.genislik - 1) / 65535),
            m.y + yuvarla_doyur(f.dy * double(m.yukseklik - 1) / 65535)};
  }

  test::SahteYakalamaSistemi sistem;
  SahteSanalEkran sanal;
  std::shared_ptr<test::Senaryo> senaryo = std::make_shared<test::Senaryo>();
  ortak::SahteSaat saat;
  std::ostringstream cikti;
  KaynakOrtami ortam;
  GirdiKaydi* kayit = nullptr;
  ekran::EkranAyari ayar;
  ekran::CihazAyari cihaz;
};

}  // namespace

TEST_F(KaynakFabrika, GenisletSanalEkraniAcarYakalarVeKapatir) {
  // Makes the prepared virtual output visible to capture so opening it by name succeeds.
  sistem.liste.push_back({"SANAL", 64, 0, 48, 40, false});
  auto c = olustur();
  ASSERT_TRUE(c) << c.error().mesaj;
  // Bring-up gets the stream size and rate, placement Sag as 1 and the offset 250.
  EXPECT_EQ(sanal.cagrilar, std::vector<std::string>{"hazirla 32×16 @60 1 250"});
  EXPECT_EQ(sistem.acilanlar, std::vector<std::string>{"SANAL"});
  // The line shows the captured 48×40 being scaled to the 32×16 stream.
  EXPECT_EQ(cikti.str(), "yakalanan: SANAL 48×40 → akış 32×16 @60 | Sahte Kodlayıcı\n");
  EXPECT_EQ(hedef_kose(*c->enjektor), (std::pair{64, 0}));
  c->kaynak.reset();
  EXPECT_EQ(sanal.cagrilar.back(), "kapat");
  // Exactly two calls: the bring-up and the switch-off on reset.
  EXPECT_EQ(sanal.cagrilar.size(), 2u);
}

TEST_F(KaynakFabrika, SurucuYoksaAnaEkraniAynalarHicbirSeyKapatmaz) {
  struct Satir {
    EkranKipi kip;
    bool kurulu, sanal_ekran;
    std::optional<std::string> ad;
    std::string yakalanan;
  };
  // Rows: extend without driver, extend not allowed, a lowercase name that still opens DISPLAY2,
  // and mirror mode, which never prepares the virtual display even with the driver installed.
  const std::vector<Satir> tablo{
      {EkranKipi::Genislet, false, true, std::nullopt, "\\\\.\\DISPLAY1"},
      {EkranKipi::Genislet, true, false, std::nullopt, "\\\\.\\DISPLAY1"},
      {EkranKipi::Genislet, false, true, "\\\\.\\display2", "\\\\.\\DISPLAY2"},
      {EkranKipi::Ayna, true, true, std::nullopt, "\\\\.\\DISPLAY1"},
      {EkranKipi::Ayna, true, true, "\\\\.\\DISPLAY2", "\\\\.\\DISPLAY2"},
  };
  for (auto& t : tablo) {
    sanal.kurulu = t.kurulu;
    ayar.kip = t.kip;
    sistem.acilanlar.clear();
    auto c = olustur(t.ad, t.sanal_ekran);
    ASSERT_TRUE(c) << c.error().mesaj;
    EXPECT_EQ(sistem.acilanlar, std::vector{t.yakalanan});
    c->kaynak.reset();
    // The call log stays empty, so the virtual display is neither prepared nor switched off in any
    // row.
    EXPECT_TRUE(sanal.cagrilar.empty());
  }
}

TEST_F(KaynakFabrika, DokunmatikKipYalnizGirdi) {
  ayar.kip = EkranKipi::Dokunmatik;
  // Moves DISPLAY1 off the origin and adds ANA at (0,0); the injector then aims at (0,0), and once
  // ANA is removed no primary is found.
  sistem.liste[0].x = 5;
  sistem.liste.push_back({"ANA", 0, 0, 40, 30, false});
  auto c = olustur();
  ASSERT_TRUE(c) << c.error().mesaj;
  EXPECT_EQ(cikti.str(), "");  // no capture line
  EXPECT_TRUE(sistem.acilanlar.empty());
  EXPECT_TRUE(sanal.cagrilar.empty());
  EXPECT_EQ(hedef_kose(*c->enjektor), (std::pair{0, 0}));
  const auto once = saat.monoton();
  // The idle source returns no packet and spends the whole time-out on the fake clock.
  auto p = c->kaynak->sonraki_kare(250ms, false);
  ASSERT_TRUE(p);
  EXPECT_FALSE(*p);
  EXPECT_EQ(saat.monoton() - once, 250ms);  // sleeps the whole time-out
  // Key-frame and bit-rate requests are accepted by the idle source without failing.
  c->kaynak->anahtar_kare_iste();
  c->kaynak->bit_hizi_ayarla(100);

  sistem.liste.pop_back();
  auto yok = olustur();
  ASSERT_FALSE(yok);
  EXPECT_EQ(yok.error().mesaj, "birincil monitör bulunamadı");
  // A listing error is passed through word for word.
  sistem.listeleme_hatasi = "liste alınamadı";
  yok = olustur();
  ASSERT_FALSE(yok);
  EXPECT_EQ(yok.error().mesaj, "liste alınamadı");
}

TEST_F(KaynakFabrika, KurulumHatalariSanalEkraniGeriKapatir) {
  // The first bring-up fails, so the log holds only its call and no switch-off.
  sanal.sonuc = ortak::hata("sanal ekran belirmedi");
  auto c = olustur();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().mesaj, "sanal ekran belirmedi");
  EXPECT_EQ(sanal.cagrilar.size(), 1u);  // a failed bring-up is left as it is

  struct Satir {
    std::function<void()> boz;
    std::string hata;
  };
  // Each row breaks one more setup step and its change persists into later rows; every failure
  // must leave exactly a bring-up and a switch-off and no capture line.
  const std::vector<Satir> tablo{
      {[] {}, "monitör bulunamadı: SANAL"},
      {[&] {
         sistem.liste.push_back({"SANAL", 64, 0, 48, 40, false});
         sistem.cogaltma_hatasi = "erişim reddedildi";
       },
       "ekran çoğaltılamadı (SANAL): erişim reddedildi"},
      {[&] {
         sistem.cogaltma_hatasi.reset();
         // A zero stream width makes the converter refuse the 48×40 source.
         ayar.genislik = 0;
       },
       "geçersiz boyut (48×40 → 0×16)"},
      {[&] {
         ayar.genislik = 32;
         // With no encoder candidates setup fails naming the codec, first H.264 and then HEVC in
         // the next row.
         ortam.kodlayicilar = [](bool) { return std::vector<KodlayiciAdayi>{}; };
       },
       "H.264 donanım kodlayıcısı yok"},
      {[&] {
         ayar.codec = ekran::Kodek::Hevc;
       },
       "HEVC donanım kodlayıcısı yok"},
      {[&] {
         ortam.kodlayicilar = test::sahte_bulucu(senaryo);
         // Encoders are restored so that only the input device fails.
         ortam.girdi_aygiti = [](const auto&) {
           return ortak::Sonuc<std::unique_ptr<GirdiAygiti>>(ortak::hata("X ekranına bağlanılamadı (:9)"));
         };
       },
       "X ekranına bağlanılamadı (:9)"},
  };
  sanal.sonuc = EkranBilgisi{"SANAL", 64, 0, 48, 40, false};
  for (auto& t : tablo) {
    t.boz();
    sanal.cagrilar.clear();
    auto k = olustur();
    ASSERT_FALSE(k) << t.hata;
    EXPECT_EQ(k.error().mesaj, t.hata);
    // Built from the current settings because one row sets the width to 0.
    const std::string hazirla = fmt::format("hazirla {}×{} @60 1 250", ayar.genislik, ayar.yukseklik);
    EXPECT_EQ(sanal.cagrilar, (std::vector<std::string>{hazirla, "kapat"})) << t.hata;
    EXPECT_EQ(cikti.str(), "");
  }
}

namespace {

class KaynakKare : public KaynakFabrika {
 protected:
  void SetUp() override {
    KaynakFabrika::SetUp();
    // Mirror mode keeps the virtual display out, so the source captures an existing output.
    ayar.kip = EkranKipi::Ayna;
    auto c = olustur();
    ASSERT_TRUE(c) << c.error().mesaj;
    cift = std::move(*c);
    kaynak = static_cast<EkranKaynagi*>(cift.kaynak.get());
  }
  void yeni_goruntu(std::uint8_t deger) {
    // Images are kept in `resimler` so the area handed to the fake capture stays valid while the
    // source reads it.
    resimler.push_back(std::make_unique<Doku>(duz(64, 32, deger)));
    CogaltmaKaresi k;
    k.son_sunum = 1;
    k.masaustu = resimler.back()->alan();
    sistem.durum->kareler.push_back(k);
  }
  // Rows [ust, alt) of one kept image take `deger`, reported as the only rows changed.
  void satirlar_degisti(Doku& d, std::uint32_t ust, std::uint32_t alt, std::uint8_t deger) {
    for (std::uint32_t y = ust; y < alt; ++y) std::fill_n(d.piksel(0, y), d.adim, deger);
    CogaltmaKaresi k;
    k.son_sunum = 1;
    k.masaustu = d.alan();
    // Marks only rows [ust, alt) as changed, so the source converts just those rows.
    k.degisen.emplace().ekle(ust, alt);
    sistem.durum->kareler.push_back(k);
  }
  std::size_t zorlama_sayisi() {
    // Counts how often the encoder was told to force a key frame.
    return std::count_if(senaryo->ozellikler.begin(), senaryo->ozellikler.end(),
                         [](auto& o) { return o.first == KodekOzelligi::AnahtarKareZorla; });
  }

  ekran::KaynakCifti cift;
  EkranKaynagi* kaynak = nullptr;
  std::vector<std::unique_ptr<Doku>> resimler;
};

}  // namespace

TEST_F(KaynakKare, BeklemeSuresiSinirlanir) {
  // Waits are clamped to 1..100 ms: zero, sub-millisecond and negative become 1, 250 ms becomes
  // 100.
  for (auto [sure, beklenen] : {std::pair{0ns, 1u}, {999us, 1u}, {7ms, 7u}, {100ms, 100u}, {250ms, 100u}, {-5ms, 1u}}) {
    sistem.durum->beklemeler.clear();
    auto p = kaynak->sonraki_kare(sure, false);
    ASSERT_TRUE(p);
    EXPECT_FALSE(*p);
    EXPECT_EQ(sistem.durum->beklemeler, std::vector{beklenen});
  }
}

TEST_F(KaynakKare, AnahtarKareIstegiDuranEkrandaSonGoruntuyuYinelenir) {
  // Before any image a key-frame request yields nothing and stays pending.
  auto p = kaynak->sonraki_kare(10ms, false);
  ASSERT_TRUE(p);
  EXPECT_FALSE(*p);
  EXPECT_TRUE(kaynak->anahtar_bekliyor());

  yeni_goruntu(200);
  saat.ilerlet(5ms);
  p = kaynak->sonraki_kare(10ms, false);
  ASSERT_TRUE(p && *p);
  EXPECT_TRUE((*p)->anahtar);
  EXPECT_FALSE(kaynak->anahtar_bekliyor());
  EXPECT_EQ((*p)->zaman_us, saat.unix_us());
  // The first image arrives 5 ms after the start, which is 50000 in 100 ns units.
  EXPECT_EQ(senaryo->girdiler, std::vector<std::int64_t>{50000});  // 5 ms after the start, in 100 ns units

  // Still screen, nothing owed: nothing.
  p = kaynak->sonraki_kare(10ms, false);
  ASSERT_TRUE(p);
  EXPECT_FALSE(*p);
  EXPECT_EQ(senaryo->girdiler.size(), 1u);

  kaynak->anahtar_kare_iste();
  p = kaynak->sonraki_kare(10ms, false);
  ASSERT_TRUE(p && *p);
  EXPECT_TRUE((*p)->anahtar);
  EXPECT_EQ(senaryo->girdiler.size(), 2u);
  // Two key frames were forced: the first picture and the requested repeat.
  EXPECT_EQ(zorlama_sayisi(), 2u);
}

TEST_F(KaynakKare, TikanikliktaGoruntuSaklanirKodlanmaz) {
  yeni_goruntu(10);
  // The first picture is encoded even under congestion because it is owed as a key frame.
  ASSERT_TRUE(kaynak->sonraki_kare(10ms, true).value());  // the first picture is owed as a key frame
  yeni_goruntu(250);
  auto p = kaynak->sonraki_kare(10ms, true);
  ASSERT_TRUE(p);
  EXPECT_FALSE(*p);
  EXPECT_EQ(senaryo->girdiler.size(), 1u);

  // The kept image is the one a later key frame shows, even under congestion.
  kaynak->anahtar_kare_iste();
  p = kaynak->sonraki_kare(10ms, true);
  ASSERT_TRUE(p && *p);
  EXPECT_TRUE((*p)->anahtar);
  // The repeated key frame shows the 250 image kept under congestion, not the first 10 image.
  ASSERT_EQ(senaryo->ilk_lumalar.size(), 2u);
  EXPECT_LT(senaryo->ilk_lumalar[0], 40);
  EXPECT_GT(senaryo->ilk_lumalar[1], 200);

  // Congestion with a key frame pending: the new image is encoded, as a key frame.
  kaynak->anahtar_kare_iste();
  yeni_goruntu(128);
  p = kaynak->sonraki_kare(10ms, true);
  ASSERT_TRUE(p && *p);
  EXPECT_TRUE((*p)->anahtar);
  EXPECT_EQ(senaryo->girdiler.size(), 3u);
  // Without congestion every new image is encoded.
  yeni_goruntu(1);
  p = kaynak->sonraki_kare(10ms, false);
  ASSERT_TRUE(p && *p);
  EXPECT_FALSE((*p)->anahtar);
}

// Rows that changed in an image kept under congestion are converted with the next picture encoded,
// also once every slot of the converter has been written.
TEST_F(KaynakKare, TikanikliktaDegisenSatirlarKaybolmaz) {
  Doku ekran = duz(64, 32, 10);
  for (int i = 0; i < 5; ++i) {
    satirlar_degisti(ekran, 20, 22, static_cast<std::uint8_t>(30 + i));
    ASSERT_TRUE(kaynak->sonraki_kare(10ms, false).value());
  }
  satirlar_degisti(ekran, 0, 2, 250);
  // Under congestion rows 0–2 are kept but not encoded.
  ASSERT_FALSE(kaynak->sonraki_kare(10ms, true).value());
  satirlar_degisti(ekran, 30, 32, 5);
  ASSERT_TRUE(kaynak->sonraki_kare(10ms, false).value());
  ASSERT_EQ(senaryo->ilk_lumalar.size(), 6u);
  EXPECT_LT(senaryo->ilk_lumalar[4], 40);
  // The next encoded picture still carries rows 0–2 at 250, while picture 4 had them at the base
  // value 10.
  EXPECT_GT(senaryo->ilk_lumalar[5], 200);  // row 0 as the congested image left it
}

// The capture time is read as soon as the image is in: what comes after it (conversion, encoding)
// is part of the latency the peer measures.
TEST_F(KaynakKare, ZamanYakalamadanHemenSonraAlinir) {
  yeni_goruntu(100);
  // Capture takes 3 ms and encoding 8 ms, so the timestamp is 3000 µs past the start while the
  // clock ends 11000 µs past.
  sistem.durum->alirken = [this] { saat.ilerlet(3ms); };
  senaryo->girdi_verilirken = [this] { saat.ilerlet(8ms); };
  const auto once = saat.unix_us();
  auto p = kaynak->sonraki_kare(10ms, false);
  ASSERT_TRUE(p && *p);
  EXPECT_EQ((*p)->zaman_us, once + 3000);
  EXPECT_EQ(saat.unix_us(), once + 11000);
}

TEST_F(KaynakKare, IkiPaketAyniZamanlaSiraylaVerilir) {
  // The first picture's output comes late, together with another one.
  senaryo->her_girdide = 0;
  yeni_goruntu(1);
  auto p = kaynak->sonraki_kare(10ms, false);
  ASSERT_TRUE(p);
  EXPECT_FALSE(*p);
  senaryo->olaylar = {std::optional{AygitOlayi::CiktiVar}, std::optional{AygitOlayi::CiktiVar},
                      std::optional{AygitOlayi::GirdiIste}};
  // The first packet is marked as a key frame and the second is not.
  senaryo->ciktilar = {test::ornek({0, 0, 1, 0x65}, true), test::ornek({0, 0, 1, 0x41}, false)};
  yeni_goruntu(2);
  saat.ilerlet(3ms);
  auto p1 = kaynak->sonraki_kare(10ms, false);
  ASSERT_TRUE(p1 && *p1);
  const auto yakalama = sistem.durum->beklemeler.size();
  const auto zaman = saat.unix_us();
  saat.ilerlet(3ms);
  auto p2 = kaynak->sonraki_kare(10ms, false);
  ASSERT_TRUE(p2 && *p2);
  // The second packet comes from the queue, so no new capture wait is recorded and both share one
  // timestamp.
  EXPECT_EQ(sistem.durum->beklemeler.size(), yakalama);  // served from the queue, no capture
  EXPECT_EQ((*p1)->zaman_us, zaman);
  EXPECT_EQ((*p2)->zaman_us, zaman);
  EXPECT_TRUE((*p1)->anahtar);
  EXPECT_FALSE((*p2)->anahtar);
  EXPECT_FALSE((*p2)->ek);
}

TEST_F(KaynakKare, HatalarAynenDoner) {
  sistem.durum->kareler.push_back(ortak::hata("X bağlantısı koptu"));
  auto p = kaynak->sonraki_kare(10ms, false);
  ASSERT_FALSE(p);
  // Capture errors get a prefix; the encoder's error below is returned unchanged.
  EXPECT_EQ(p.error().mesaj, "ekran karesi alınamadı: X bağlantısı koptu");

  senaryo->girdi_hatasi = ortak::Hata{"kodlayıcı durdu"};
  yeni_goruntu(1);
  p = kaynak->sonraki_kare(10ms, false);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().mesaj, "kodlayıcı durdu");
}

TEST_F(KaynakKare, BitHiziAyari) {
  senaryo->ozellikler.clear();
  kaynak->bit_hizi_ayarla(8000);
  // Kbit/s is scaled by 1000: 8000 gives 8,000,000, and 4294968 would give 4,294,968,000, past
  // uint32, so it saturates at 4294967295.
  kaynak->bit_hizi_ayarla(4294968);
  EXPECT_EQ(senaryo->ozellikler, (std::vector<std::pair<KodekOzelligi, std::uint32_t>>{
                                     {KodekOzelligi::OrtalamaBitHizi, 8'000'000},
                                     {KodekOzelligi::OrtalamaBitHizi, 4294967295u}}));
}
