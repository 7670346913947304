#include "app/host/pano.hpp"

#include <gtest/gtest.h>

#include <future>
#include <random>

#include <fmt/format.h>

#include "app/host/test/sahte_bekleyici.hpp"
#include "ekran-win/png.hpp"
#include "ortak/onaltilik.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace app;
using ekran::PanoOgesi;
using ekranwin::png_kodla;
using sistem::PANO_METIN_SINIRI;
using sistem::RgbaGorsel;
namespace pano = ekran::pano;

namespace {

RgbaGorsel gurultu(std::uint32_t g, std::uint32_t y) {
  std::mt19937 r(7);
  RgbaGorsel v{g, y, std::vector<std::uint8_t>(std::size_t{g} * y * 4)};
  for (auto& b : v.piksel) b = static_cast<std::uint8_t>(r());
  return v;
}

// A clipboard that logs what the host writes and can run a hook right after each write; its next
// `yetismeyen` reads come back as not made in time, as when they waited behind another read, and
// with `okunamayan` its reads find an image they could not read, for that reason.
class KayitliPano final : public sistem::Pano {
 public:
  std::uint32_t sira() const override { return ic.sira(); }
  std::optional<std::string> metin_oku() const override { return ic.metin_oku(); }
  std::optional<RgbaGorsel> gorsel_oku() const override { return ic.gorsel_oku(); }
  sistem::PanoIcerigi icerik_oku() const override {
    ++okumalar;
    if (yetismeyen > 0) {
      --yetismeyen;
      return {.yetismedi = true};
    }
    if (okunamayan) return {.hata = okunamayan};
    return ic.icerik_oku();
  }
  bool metin_yaz(std::string_view m) override { return sonra(ic.metin_yaz(m), PanoOgesi{pano::Metin{std::string(m)}}); }
  bool gorsel_yaz(const RgbaGorsel& g) override { return sonra(ic.gorsel_yaz(g), PanoOgesi{pano::Gorsel{}}); }

  sistem::BellekPanosu ic;
  std::vector<PanoOgesi> yazilanlar;
  std::function<void()> yazinca;
  std::optional<std::string> okunamayan;
  mutable int yetismeyen = 0;
  mutable int okumalar = 0;

 private:
  bool sonra(bool sonuc, PanoOgesi oge) {
    yazilanlar.push_back(std::move(oge));
    if (yazinca) yazinca();
    return sonuc;
  }
};

auto hep(bool b) {
  return [b] { return b; };
}

}  // namespace

TEST(Pano, OkunanIcerikSinirlari) {
  auto resim = gurultu(8, 8);
  auto resim_png = png_kodla(resim).value();
  struct Durum {
    const char* ad;
    std::optional<std::string> metin;
    std::optional<RgbaGorsel> gorsel;
    std::optional<PanoOgesi> beklenen;
  };
  std::string tam(PANO_METIN_SINIRI, 'a');
  std::vector<Durum> durumlar{
      {"boş pano", std::nullopt, std::nullopt, std::nullopt},
      {"sınırda metin", tam, std::nullopt, pano::Metin{tam}},
      {"bir bayt fazla metin, yanında görsel", tam + "a", resim, std::nullopt},
      {"boş metin, yanında görsel", "", resim, std::nullopt},
      {"tek bayt", "x", std::nullopt, pano::Metin{"x"}},
      {"yalnız görsel", std::nullopt, resim, pano::Gorsel{resim_png}},
  };
  for (auto& d : durumlar) {
    sistem::BellekPanosu p;
    p.kopyala(d.metin, d.gorsel);
    EXPECT_EQ(pano_oku(p), d.beklenen) << d.ad;
  }
}

TEST(Pano, PngSiniriDahil) {
  sistem::BellekPanosu p;
  p.kopyala(std::nullopt, gurultu(480, 480));
  auto png = png_kodla(*p.gorsel_oku()).value();
  EXPECT_GT(png.size(), 900'000u);  // noise does not compress: near the real limit
  EXPECT_EQ(pano_oku(p, png.size()), PanoOgesi{pano::Gorsel{png}});
  EXPECT_EQ(pano_oku(p, png.size() - 1), std::nullopt);
}

TEST(Pano, YoklamaYalnizYerelDegisikligiGonderir) {
  sistem::BellekPanosu p;
  PanoEsitleme e(p);
  std::uint32_t son = p.sira();
  EXPECT_EQ(e.yokla(son, hep(true)), std::nullopt) << "değişiklik yok";

  // A change while nobody shares the clipboard is seen, and not sent later either.
  p.metin_yaz("gizli");
  EXPECT_EQ(e.yokla(son, hep(false)), std::nullopt);
  EXPECT_EQ(e.yokla(son, hep(true)), std::nullopt);

  p.metin_yaz("kopya");
  EXPECT_EQ(e.yokla(son, hep(true)), PanoOgesi{pano::Metin{"kopya"}});
  EXPECT_EQ(e.yokla(son, hep(true)), std::nullopt) << "bir kez gönderilir";

  // The host's own write is not sent back; the next change by another program is.
  ASSERT_TRUE(e.uygula(pano::Metin{"tabletten"}));
  EXPECT_EQ(p.metin_oku(), "tabletten");
  EXPECT_EQ(e.yokla(son, hep(true)), std::nullopt);
  p.metin_yaz("sonra");
  EXPECT_EQ(e.yokla(son, hep(true)), PanoOgesi{pano::Metin{"sonra"}});
}

TEST(Pano, YetismeyenOkumaBirKezDahaYapilir) {
  struct Durum {
    const char* ad;
    int yetismeyen;                     // the change's reads that are not made in time
    std::optional<std::string> kopya;   // the change: a text, or an empty clipboard
    std::optional<std::string> araya;   // another text copied after the first poll
    std::vector<std::optional<PanoOgesi>> turlar;  // what each poll sends
    int okumalar;
  };
  const std::optional<PanoOgesi> yok;
  for (auto& d : std::vector<Durum>{
           {"yetişen okuma bir kez", 0, "metin", {}, {pano::Metin{"metin"}, yok, yok}, 1},
           {"yetişmeyen okuma sonraki yoklamada yinelenir", 1, "metin", {}, {yok, pano::Metin{"metin"}, yok}, 2},
           // Not for ever: a change whose read keeps failing, such as a large image, is let go.
           {"ikinci kez yetişmeyen değişiklik bırakılır", 2, "metin", {}, {yok, yok, yok}, 2},
           {"boş gelen okuma yinelenmez", 0, std::nullopt, {}, {yok, yok, yok}, 1},
           {"araya giren kopya okunur, eskisi yinelenmez", 1, "eski", "yeni", {yok, pano::Metin{"yeni"}, yok}, 2},
       }) {
    KayitliPano p;
    PanoEsitleme e(p);
    std::uint32_t son = p.sira();
    p.ic.kopyala(d.kopya, std::nullopt);
    p.yetismeyen = d.yetismeyen;
    for (std::size_t i = 0; i < d.turlar.size(); ++i) {
      EXPECT_EQ(e.yokla(son, hep(true)), d.turlar[i]) << d.ad << ", yoklama " << i;
      if (i == 0 && d.araya) p.ic.kopyala(d.araya, std::nullopt);
    }
    EXPECT_EQ(p.okumalar, d.okumalar) << d.ad;
  }
}

TEST(Pano, GonderilmeyenGorselNedeniyleGunlugeYazilir) {
  auto resim = gurultu(8, 8);
  auto png = png_kodla(resim).value();
  const std::string fazla(PANO_METIN_SINIRI + 1, 'a');
  const std::string neden = "sahibi 1 sn boyunca bir şey göndermedi (42 bayt gelmişti)";
  struct Durum {
    const char* ad;
    std::optional<std::string> metin;
    std::optional<RgbaGorsel> gorsel;
    std::optional<std::string> okunamayan;
    std::size_t png_siniri;
    std::optional<PanoOgesi> giden;
    std::vector<std::string> satirlar;
  };
  for (auto& d : std::vector<Durum>{
           {"okunamayan görsel", {}, {}, neden, PANO_PNG_SINIRI, {}, {"pano görseli tablete gönderilmedi: " + neden}},
           {"PNG'si tablete büyük görsel", {}, resim, {}, png.size() - 1, {},
            {fmt::format("pano görseli tablete gönderilmedi: PNG'si {} bayt, tablete en çok {} bayt gider", png.size(),
                         png.size() - 1)}},
           {"giden görsel", {}, resim, {}, png.size(), pano::Gorsel{png}, {}},
           {"uzun metin, yanında görsel: görsele bakılmaz", fazla, resim, {}, png.size(), {}, {}},
           {"boş pano", {}, {}, {}, PANO_PNG_SINIRI, {}, {}},
       }) {
    KayitliPano p;
    std::vector<std::string> satirlar;
    PanoEsitleme e(p, [&](std::string_view s) { satirlar.emplace_back(s); });
    std::uint32_t son = p.sira();
    p.ic.kopyala(d.metin, d.gorsel);
    p.okunamayan = d.okunamayan;
    EXPECT_EQ(e.yokla(son, hep(true), d.png_siniri), d.giden) << d.ad;
    EXPECT_EQ(satirlar, d.satirlar) << d.ad;
  }
}

TEST(Pano, AlinanGorselRgbaOlarakYazilir) {
  sistem::BellekPanosu p;
  PanoEsitleme e(p);
  auto resim = gurultu(5, 3);
  ASSERT_TRUE(e.uygula(pano::Gorsel{png_kodla(resim).value()}));
  EXPECT_EQ(p.gorsel_oku(), resim);
  EXPECT_EQ(p.metin_oku(), std::nullopt);
}

TEST(Pano, GecersizPngPanoyuDegistirmez) {
  sistem::BellekPanosu p;
  PanoEsitleme e(p);
  p.metin_yaz("önceki");
  std::uint32_t son = p.sira();
  auto sira = p.sira();
  EXPECT_FALSE(e.uygula(pano::Gorsel{{0x89, 'P', 'N', 'G', 1, 2, 3}}));
  EXPECT_EQ(p.sira(), sira);
  EXPECT_EQ(p.metin_oku(), "önceki");
  // Nothing was remembered as the host's own: another program's next change still goes out.
  p.metin_yaz("yeni");
  EXPECT_EQ(e.yokla(son, hep(true)), PanoOgesi{pano::Metin{"yeni"}});
}

// A poll that falls between the host's write and the remembering of its number must wait for it,
// so the received item never goes back out.
TEST(Pano, YazmaIleSiraArasindakiYoklamaYankiYapmaz) {
  KayitliPano p;
  PanoEsitleme e(p);
  std::uint32_t son = p.sira();
  std::future<std::optional<PanoOgesi>> yoklama;
  p.yazinca = [&] {
    yoklama = std::async(std::launch::async, [&] { return e.yokla(son, hep(true)); });
    // An unguarded poll finishes at once; a guarded one waits for this write to be remembered.
    yoklama.wait_for(std::chrono::milliseconds(200));
  };
  ASSERT_TRUE(e.uygula(pano::Metin{"tabletten"}));
  EXPECT_EQ(yoklama.get(), std::nullopt);
}

TEST(Pano, IzleyiciHerYarimSaniyedeYoklarVeYayinlar) {
  sistem::BellekPanosu p;
  PanoEsitleme e(p);
  test::SahteBekleyici b;
  std::mutex kilit;
  std::vector<PanoOgesi> yayinlanan;
  std::atomic<bool> acik = false;
  {
    PanoIzleyici izleyici(
        e, [&] { return acik.load(); },
        [&](PanoOgesi o) {
          std::lock_guard k(kilit);
          yayinlanan.push_back(std::move(o));
        },
        b);
    b.tur();
    p.metin_yaz("paylaşılmıyor");
    b.tur();
    acik = true;
    b.tur();
    p.metin_yaz("paylaşılıyor");
    b.tur();
    b.tur();
  }
  std::lock_guard k(kilit);
  EXPECT_EQ(yayinlanan, (std::vector<PanoOgesi>{pano::Metin{"paylaşılıyor"}}));
  for (auto s : b.sureler()) EXPECT_EQ(s, std::chrono::milliseconds(500));
}

TEST(Pano, YaziciGelisSirasiylaUygularVeKapanirkenKuyruguBitirir) {
  KayitliPano p;
  PanoEsitleme e(p);
  auto resim = gurultu(2, 2);
  {
    PanoYazici yazici(e);
    yazici.ekle(pano::Metin{"bir"});
    yazici.ekle(pano::Gorsel{{1, 2, 3}});  // refused, dropped
    yazici.ekle(pano::Gorsel{png_kodla(resim).value()});
    yazici.ekle(pano::Metin{"üç"});
  }
  EXPECT_EQ(p.yazilanlar, (std::vector<PanoOgesi>{pano::Metin{"bir"}, pano::Gorsel{}, pano::Metin{"üç"}}));
  EXPECT_EQ(p.metin_oku(), "üç");
}

TEST(Pano, YaziciKuyruguSinirliEnEskiDuser) {
  KayitliPano p;
  PanoEsitleme e(p);
  std::promise<void> basladi;
  std::promise<void> birak;
  auto birakildi = birak.get_future();
  bool ilk = true;
  // The first write hangs until the test has queued a flood behind it (a peer faster than the clipboard).
  p.yazinca = [&] {
    if (!std::exchange(ilk, false)) return;
    basladi.set_value();
    birakildi.wait();
  };
  {
    PanoYazici yazici(e);
    yazici.ekle(pano::Metin{"0"});
    basladi.get_future().wait();
    for (int i = 1; i <= 100; ++i) yazici.ekle(pano::Metin{std::to_string(i)});
    birak.set_value();
  }
  std::vector<PanoOgesi> beklenen{pano::Metin{"0"}};
  for (int i = 101 - static_cast<int>(PANO_KUYRUK_SINIRI); i <= 100; ++i)
    beklenen.push_back(pano::Metin{std::to_string(i)});
  EXPECT_EQ(p.yazilanlar, beklenen);
  EXPECT_EQ(p.metin_oku(), "100");
}

TEST(Pano, PaylasimBagliCihazlarinGecerliAyarindan) {
  ortak::test::GeciciKlasor gecici;
  auto depo = ekran::TaninanDeposu::yukle(gecici.yol() / "taninanlar.json");
  ekran::AcikAnahtar kapali{}, acik{}, profilli{};
  kapali.fill(1);
  acik.fill(2);
  profilli.fill(3);
  ASSERT_TRUE(depo.ekle("kapalı", kapali));
  ASSERT_TRUE(depo.ekle("profilli", profilli));
  ekran::CihazAyari ayar;
  ayar.pano = false;
  ASSERT_TRUE(depo.ayar_yaz(kapali, ayar));
  // On network 10.0.0 the third device has its own settings, with the clipboard off.
  depo.ag_ayarla("10.0.0");
  ASSERT_TRUE(depo.ag_profili(profilli, true));
  ASSERT_TRUE(depo.ayar_yaz(profilli, ayar));

  auto metin = [](const ekran::AcikAnahtar& a) { return ortak::onaltilik_yaz(a); };
  struct Durum { std::vector<std::string> bagli; std::optional<std::string> ag; bool paylasiliyor; };
  for (auto& d : std::vector<Durum>{
           {{}, "10.0.0", false},
           {{metin(kapali)}, "10.0.0", false},
           {{metin(kapali), metin(acik)}, "10.0.0", true},  // unknown device: the defaults share
           {{metin(profilli)}, "10.0.0", false},
           {{metin(profilli)}, std::nullopt, true},
           {{"zz", metin(kapali)}, "10.0.0", false},
       }) {
    depo.ag_ayarla(d.ag);
    EXPECT_EQ(pano_paylasiliyor_mu(d.bagli, depo), d.paylasiliyor) << d.bagli.size() << d.ag.value_or("-");
  }
}
