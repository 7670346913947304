/*
 * Tests the encoding loop against a scripted fake device and a fake clock, so every bounded wait
 * can be measured exactly. A Senaryo holds the events and outputs the device hands out, in order,
 * and records what the code did to it: properties written, input times, header reads, output-type
 * refreshes and whether the stream started. When the scripted events run out, the device reports
 * none pending, which is what makes kodla wait out its limits.
 */
#include <gtest/gtest.h>

#include "ekran-win/kodlama.hpp"
#include "ekran-win/test/sahte_kodlayici.hpp"

using namespace ekranwin;
using namespace std::chrono_literals;
using test::SahteAygit;
using test::Senaryo;

namespace {

using test::ornek;

class Kodlama : public ::testing::Test {
 protected:
  void SetUp() override {
    // fps 0 and 5000 kbit/s exercise the fps floor and the rate conversion checked in the property
    // list.
    auto k = kodlayici_kur(bulucu(), false, 64, 32, 0, 5000, saat);
    ASSERT_TRUE(k) << k.error().mesaj;
    kod = std::move(*k);
  }
  KodlayiciBulucu bulucu() { return test::sahte_bulucu(s); }
  std::shared_ptr<Senaryo> s = std::make_shared<Senaryo>();
  // Passed to kodlayici_kur, so kodla's deadlines and sleeps run on this clock.
  ortak::SahteSaat saat;
  Kodlayici kod;
  Nv12Doku resim = Nv12Doku::yeni(64, 32);
};

}  // namespace

TEST_F(Kodlama, KurulumOzellikleriSirayla) {
  EXPECT_TRUE(s->basladi);
  EXPECT_EQ(kod.ad, "Sahte Kodlayıcı");
  EXPECT_EQ(kod.fps, 1u);  // 0 becomes 1
  // The last five entries follow adayi_ac's order, with 5000 kbit/s given as 5'000'000 bit/s.
  const std::vector<std::pair<KodekOzelligi, std::uint32_t>> beklenen{
      {KodekOzelligi::OrtalamaBitHizi, 5'000'000},  // the output type's rate
      {KodekOzelligi::DusukGecikme, 1},
      {KodekOzelligi::HizDenetimKipi, 0},
      {KodekOzelligi::OrtalamaBitHizi, 5'000'000},
      {KodekOzelligi::GopBoyu, 0x7FFFFFFF},
      {KodekOzelligi::BKareSayisi, 0},
  };
  EXPECT_EQ(s->ozellikler, beklenen);
}

TEST_F(Kodlama, GirdiIstenmezse50msSonraKareAtlanir) {
  // No GirdiIste is scripted, so no credit arrives: the earlier output is queued while waiting,
  // the picture is dropped after 50 ms, and the queued packet is still returned.
  s->olaylar.push_back(std::optional{AygitOlayi::CiktiVar});  // late output of an earlier frame
  s->ciktilar.push_back(ornek({1, 2, 3}, false));
  const auto t0 = saat.monoton();
  auto p = kodla(kod, resim, 7);
  ASSERT_TRUE(p) << p.error().mesaj;
  ASSERT_EQ(p->size(), 1u);
  EXPECT_EQ((*p)[0].zaman_us, 123u);
  EXPECT_TRUE(s->girdiler.empty());
  // The deadline is crossed within one 500 µs poll, so the elapsed time lands between 50 and 51
  // ms.
  EXPECT_GE(saat.monoton() - t0, 50ms);
  EXPECT_LT(saat.monoton() - t0, 51ms);
}

TEST_F(Kodlama, GecGelenCiktiSonrakiCagrida) {
  // The credit lets the picture in at 1000 µs; after Diger nothing is queued, so the call returns
  // empty after the 40 ms output wait.
  s->olaylar.push_back(std::optional{AygitOlayi::GirdiIste});
  s->olaylar.push_back(std::optional{AygitOlayi::Diger});
  auto t0 = saat.monoton();
  auto p = kodla(kod, resim, 1000);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->empty());
  EXPECT_EQ(s->girdiler, std::vector<std::int64_t>{10000});  // microseconds × 10
  EXPECT_GE(saat.monoton() - t0, 40ms);
  EXPECT_EQ(kod.girdi_hakki, 0u);

  // The output arrives after the wait: the next call returns it with its own picture's output.
  t0 = saat.monoton();
  // While waiting for credit, the first CiktiVar queues the 1000 µs packet, GirdiIste then lets
  // 2000 µs in, and the output wait ends at once. The second CiktiVar is left for the next call,
  // which queues the 2000 µs packet, then finds no credit and drops its own picture.
  s->olaylar.push_back(std::optional{AygitOlayi::CiktiVar});
  s->olaylar.push_back(std::optional{AygitOlayi::GirdiIste});
  s->olaylar.push_back(std::optional{AygitOlayi::CiktiVar});
  s->ciktilar.push_back(ornek({0, 0, 1, 0x41}, false, 10000));
  s->ciktilar.push_back(ornek({0, 0, 1, 0x41}, false, 20000));
  p = kodla(kod, resim, 2000);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 1u);  // the output wait ends as soon as anything is queued
  EXPECT_EQ((*p)[0].zaman_us, 1000u);
  EXPECT_EQ(saat.monoton() - t0, 0ns);
  p = kodla(kod, resim, 3000);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 1u);
  EXPECT_EQ((*p)[0].zaman_us, 2000u);
}

TEST_F(Kodlama, AnahtarKareyeSiraBasligiEklenir) {
  // 0x67 marks an H.264 sequence parameter set, so only the key frames without one get the header.
  const std::vector<std::uint8_t> baslik{0, 0, 0, 1, 0x67, 0xAA, 0, 0, 0, 1, 0x68, 0xBB};
  const std::vector<std::uint8_t> idr{0, 0, 0, 1, 0x65, 0x11};
  const std::vector<std::uint8_t> kendi{0, 0, 0, 1, 0x67, 0xCC, 0, 0, 0, 1, 0x65, 0x22};
  s->baslik = baslik;
  for (auto* v : {&idr, &kendi, &idr}) {
    s->olaylar.push_back(std::optional{AygitOlayi::CiktiVar});
    s->ciktilar.push_back(ornek(*v, true));
  }
  s->olaylar.push_back(std::optional{AygitOlayi::CiktiVar});
  s->ciktilar.push_back(ornek(idr, false, std::nullopt));
  s->olaylar.push_back(std::optional{AygitOlayi::GirdiIste});
  // All five events are handled while waiting for the credit, so the four packets are queued
  // before the picture goes in.
  auto p = kodla(kod, resim, 0);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 4u);
  auto beklenen = baslik;
  beklenen.insert(beklenen.end(), idr.begin(), idr.end());
  EXPECT_EQ((*p)[0].veri, beklenen);
  EXPECT_TRUE((*p)[0].anahtar);
  EXPECT_EQ((*p)[1].veri, kendi);  // carries its own parameter sets
  EXPECT_EQ((*p)[2].veri, beklenen);
  EXPECT_EQ((*p)[3].veri, idr);  // non-key packets are never changed
  EXPECT_EQ((*p)[3].zaman_us, 0u);
  EXPECT_EQ(s->baslik_okuma, 1);  // cached once
}

TEST_F(Kodlama, AkisDegisimiVeHatalar) {
  CiktiSonucu degisim;
  degisim.tur = CiktiSonucu::AkisDegisti;
  s->olaylar.push_back(std::optional{AygitOlayi::CiktiVar});
  s->ciktilar.push_back(degisim);
  s->olaylar.push_back(std::optional{AygitOlayi::CiktiVar});
  s->ciktilar.push_back(ortak::Sonuc<CiktiSonucu>(ortak::hata("bozuk akış")));
  auto p = kodla(kod, resim, 0);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().mesaj, "kodlayıcı çıktısı: bozuk akış");
  EXPECT_EQ(s->tur_yenileme, 1);

  // An error from the event queue itself gets the prefix from kodlayici_olay_isle.
  s->olaylar.push_back(ortak::Sonuc<std::optional<AygitOlayi>>(ortak::hata("olay kuyruğu kapandı")));
  p = kodla(kod, resim, 0);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().mesaj, "kodlayıcı olayı: olay kuyruğu kapandı");
}

TEST(KodlamaKurulum, KodlayiciYoksa) {
  KodlayiciBulucu bos = [](bool) { return std::vector<KodlayiciAdayi>{}; };
  auto k = kodlayici_kur(bos, true, 64, 64, 60, 1000);
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().mesaj, "HEVC donanım kodlayıcısı yok");
  k = kodlayici_kur(bos, false, 64, 64, 60, 1000);
  EXPECT_EQ(k.error().mesaj, "H.264 donanım kodlayıcısı yok");
  // A candidate with no activation function is refused as "kodlayıcı yok".
  KodlayiciBulucu eksik = [](bool) { return std::vector<KodlayiciAdayi>{{"x", nullptr}}; };
  k = kodlayici_kur(eksik, false, 64, 64, 60, 1000);
  EXPECT_EQ(k.error().mesaj, "kodlayıcı yok");
}

// An encoder of the list that cannot be opened for the stream gives way to the next one.
TEST(KodlamaKurulum, AcilamayanKodlayicidanSonrakineGecilir) {
  auto baslamayan = std::make_shared<Senaryo>(), calisan = std::make_shared<Senaryo>();
  baslamayan->baslatma_hatasi = ortak::Hata{"Function not implemented"};
  const KodlayiciAdayi acilmayan{"VAAPI HEVC", [](const KodlayiciTurleri&) {
                                   return ortak::Sonuc<std::unique_ptr<KodlayiciAygiti>>(
                                       ortak::hata("Input/output error"));
                                 }};
  const KodlayiciAdayi eksik{"eksik", nullptr};
  auto aday = [](std::shared_ptr<Senaryo> s, std::string ad) { return test::sahte_bulucu(s, ad)(true).front(); };

  KodlayiciBulucu liste = [&](bool) {
    // The first three are refused in turn: activation fails, there is no function, then the stream
    // does not start; the fourth opens.
    return std::vector{acilmayan, eksik, aday(baslamayan, "başlamayan"), aday(calisan, "x265")};
  };
  auto k = kodlayici_kur(liste, true, 64, 64, 60, 1000);
  ASSERT_TRUE(k) << k.error().mesaj;
  EXPECT_EQ(k->ad, "x265");
  EXPECT_TRUE(calisan->basladi);
  EXPECT_FALSE(baslamayan->basladi);
  // Nothing else still holds the scenario, so the device made for the refused candidate was not
  // kept.
  EXPECT_EQ(baslamayan.use_count(), 1);  // the refused encoder is gone

  // None opens: the last refusal is the answer.
  KodlayiciBulucu hicbiri = [&](bool) { return std::vector{acilmayan, aday(baslamayan, "başlamayan"), eksik}; };
  // The last candidate has no activation function, so its "kodlayıcı yok" replaces the earlier
  // refusals.
  k = kodlayici_kur(hicbiri, true, 64, 64, 60, 1000);
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().mesaj, "kodlayıcı yok");
  hicbiri = [&](bool) { return std::vector{eksik, acilmayan, aday(baslamayan, "başlamayan")}; };
  // Here the failed start comes last, so its error is returned.
  k = kodlayici_kur(hicbiri, true, 64, 64, 60, 1000);
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().mesaj, "Function not implemented");
}

TEST(KodlamaYardimcilari, ParametreKumesiVeBitHizi) {
  struct Satir {
    std::vector<std::uint8_t> veri;
    bool hevc, beklenen;
  };
  // 0x27 & 0x1F is 7, and 0x44 gives HEVC type 34; three bytes are too short, a start code may sit
  // past other bytes, and an H.264 byte read as HEVC (0x67 & 0x7C = 0x64) does not match.
  const std::vector<Satir> tablo{
      {{0, 0, 1, 0x67}, false, true},
      {{0, 0, 1, 0x27}, false, true},  // SPS with another nal_ref_idc
      {{0, 0, 1, 0x68}, false, false},
      {{0, 0, 1}, false, false},
      {{0, 0, 1, 0x42, 0x01}, true, true},  // type 33
      {{0, 0, 1, 0x40, 0x01}, true, true},  // type 32
      {{0, 0, 1, 0x44, 0x01}, true, false},
      {{9, 9, 0, 0, 1, 0x40}, true, true},
      {{0, 0, 1, 0x67}, true, false},
  };
  for (auto& t : tablo) EXPECT_EQ(parametre_kumesi_var_mi(t.veri, t.hevc), t.beklenen);
  // The last value that does not overflow, the first that does, and the largest input.
  EXPECT_EQ(bit_hizi(4294967), 4294967000u);
  EXPECT_EQ(bit_hizi(4294968), 4294967295u);
  EXPECT_EQ(bit_hizi(0xFFFFFFFF), 4294967295u);
}
