// The host's clipboard sharing on the X clipboard of a private Xvfb, with xclip and a client of our
// own as the other programs.
#include <gtest/gtest.h>
#include <spng.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "app/host/pano.hpp"
#include "app/host/platform_hizmetleri.hpp"
#include "app/host/test/sahte_bekleyici.hpp"
#include "ekran-win/png.hpp"
#include "ekran-win/test/kayitli.hpp"
#include "ekran-win/test/png_ornegi.hpp"
#include "ekran-win/test/x_pano_duzeni.hpp"
#include "ekran-win/test/x_pano_istemcisi.hpp"
#include "ekran-win/x_panosu.hpp"
#include "ortak/kilitli.hpp"
#include "ortak/test/bekle.hpp"

using namespace ekranwin;
using namespace ekranwin::test::xpano_ornek;
using app::pano_oku;
using app::PanoEsitleme;
using app::PanoIzleyici;
using app::PanoYazici;
using app::platform_panosu;
using ekran::PanoOgesi;
using ekranwin::test::XBicim;
using ekranwin::test::XclipKopyasi;
using ekranwin::test::XPano;
using ekranwin::test::XSahibi;
using ortak::test::bekle;
using sistem::PANO_METIN_SINIRI;
using sistem::RgbaGorsel;
namespace pano = ekran::pano;
namespace ch = std::chrono;

namespace {

// Another program's copy, made by `kopyala`, and what the host reads from it.
struct OkumaDurumu {
  const char* ad;
  std::function<std::shared_ptr<void>(XPano&)> kopyala;
  std::optional<PanoOgesi> beklenen;
};

// The watcher on a clipboard, every device sharing it, one round at a time (`b.tur`), and what it
// has broadcast.
class Izleyen {
 public:
  explicit Izleyen(sistem::Pano& p)
      : e_(p), izleyici_(
                   e_, [] { return true; },
                   [this](PanoOgesi o) {
                     std::lock_guard k(kilit_);
                     yayinlanan_.push_back(std::move(o));
                   },
                   b) {
    b.bekleyene_kadar(1);
  }
  std::vector<PanoOgesi> yayinlanan() {
    std::lock_guard k(kilit_);
    return yayinlanan_;
  }

  app::test::SahteBekleyici b;

 private:
  PanoEsitleme e_;
  std::mutex kilit_;
  std::vector<PanoOgesi> yayinlanan_;
  PanoIzleyici izleyici_;  // last: stopped before the rest goes
};

}  // namespace

TEST_F(XPano, BaskaProgramdanOkunan) {
  const std::string turkce = "Merhaba dünya: ğüşıöç İĞÜŞÖÇ — “tırnak” €";
  auto resim = gurultu(6, 5);
  auto resim_png = png_kodla(resim).value();
  const std::string png(resim_png.begin(), resim_png.end());
  const std::string uzun_turkce = [] {
    std::string s;
    while (s.size() < 50'000) s += "çalışkan öğrenci ";
    return s;
  }();
  // Other programs' PNGs of other kinds go out as 8-bit RGBA.
  auto gri = metin(test::png_yaz(2, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {50, 128, 200, 0}));
  auto gri_rgba = png_kodla({2, 1, {50, 50, 50, 128, 200, 200, 200, 0}}).value();
  auto rgb16 = metin(test::png_yaz(2, 1, SPNG_COLOR_TYPE_TRUECOLOR, 16,
                                   test::u16({0x1234, 0xabcd, 0xff00, 0, 0x00ff, 0x8080})));
  auto rgb16_rgba = png_kodla({2, 1, {0x12, 0xab, 0xff, 255, 0x00, 0x00, 0x80, 255}}).value();
  auto sahibi = [](std::vector<XBicim> b, XSahibi::Ayar a = {}) {
    return [b, a](XPano& t) -> std::shared_ptr<void> {
      auto s = t.sahip();
      EXPECT_TRUE(s->sahiplen(b, a));
      return std::shared_ptr<XSahibi>(std::move(s));
    };
  };
  auto xclip = [](std::string veri, std::string hedef = {}) {
    return [veri, hedef](XPano& t) -> std::shared_ptr<void> {
      return std::make_shared<XclipKopyasi>(t.xclip(veri, hedef));
    };
  };
  std::vector<OkumaDurumu> durumlar{
      {"xclip, Türkçe metin", xclip(turkce), pano::Metin{turkce}},
      {"xclip, PNG", xclip(png, "image/png"), pano::Gorsel{resim_png}},
      {"xclip, saydamlıklı gri PNG", xclip(gri, "image/png"), pano::Gorsel{gri_rgba}},
      {"xclip, 16 bit RGB PNG", xclip(rgb16, "image/png"), pano::Gorsel{rgb16_rgba}},
      {"metin ve görsel birlikte: metin", sahibi({{"image/png", png}, {"UTF8_STRING", "ikisi"}}), pano::Metin{"ikisi"}},
      {"yalnız text/plain;charset=utf-8", sahibi({{"text/plain;charset=utf-8", "düz"}}), pano::Metin{"düz"}},
      {"yalnız STRING, Latin-1", sahibi({{"STRING", "\xE7ok g\xFCzel"}}), pano::Metin{"çok güzel"}},
      {"UTF8_STRING reddedilince STRING", sahibi({{"UTF8_STRING", "reddedilir", "", true}, {"STRING", "yedek"}}),
       pano::Metin{"yedek"}},
      {"metin yanlış biçimde gelince görsel", sahibi({{"UTF8_STRING", "xxxx", "", false, 32}, {"image/png", png}}),
       pano::Gorsel{resim_png}},
      {"boş metin, yanında görsel", sahibi({{"UTF8_STRING", ""}, {"image/png", png}}), std::nullopt},
      {"INCR ile parça parça metin", sahibi({{"UTF8_STRING", uzun_turkce}}, {.parca = 4000}),
       pano::Metin{uzun_turkce}},
      {"INCR ile parça parça görsel", sahibi({{"image/png", png}}, {.parca = 100}), pano::Gorsel{resim_png}},
      {"ne metin ne görsel", sahibi({{"text/html", "<b>x</b>"}}), std::nullopt},
  };
  auto p = ac();
  // Every program stays until the end: one that went away would be counted as a change too.
  std::vector<std::shared_ptr<void>> kopyalar;
  for (auto& d : durumlar) {
    const auto onceki = p->sira();
    kopyalar.push_back(d.kopyala(*this));
    ASSERT_TRUE(degisti(*p, onceki)) << d.ad;
    EXPECT_EQ(pano_oku(*p), d.beklenen) << d.ad;
  }
}

TEST_F(XPano, MetinSiniriDonusumdenSonraSayilir) {
  const std::string tam(PANO_METIN_SINIRI, 'a');
  const std::string fazla = tam + "a";
  auto png = metin(png_kodla(gurultu(4, 4)).value());
  // 262145 Latin-1 letters é: 524290 bytes once in UTF-8.
  const std::string latin1_fazla(PANO_METIN_SINIRI / 2 + 1, '\xE9');
  struct Durum {
    const char* ad;
    std::vector<XBicim> bicimler;
    std::size_t parca;  // 0: xclip with the first format
    bool gonderilir;
  };
  // The programs stay until the end: one that went away would be counted as a change too.
  std::vector<XclipKopyasi> xclipler;
  std::vector<std::unique_ptr<XSahibi>> sahipler;
  for (auto& d : std::vector<Durum>{
           {"xclip, tam sınırda", {{"UTF8_STRING", tam}}, 0, true},
           {"xclip, bir bayt fazla", {{"UTF8_STRING", fazla}}, 0, false},
           {"bir bayt fazla, yanında görsel", {{"UTF8_STRING", fazla}, {"image/png", png}}, 1u << 30, false},
           {"INCR ile tam sınırda", {{"UTF8_STRING", tam}}, 65536, true},
           {"INCR ile bir bayt fazla", {{"UTF8_STRING", fazla}, {"image/png", png}}, 65536, false},
           {"Latin-1, UTF-8'e çevrilince fazla", {{"STRING", latin1_fazla}}, 1u << 30, false},
       }) {
    auto p = ac();
    const auto onceki = p->sira();
    if (d.parca == 0) {
      xclipler.push_back(xclip(d.bicimler[0].veri));
    } else {
      sahipler.push_back(sahip());
      ASSERT_TRUE(sahipler.back()->sahiplen(d.bicimler, {.parca = d.parca}));
    }
    ASSERT_TRUE(degisti(*p, onceki)) << d.ad;
    auto oge = pano_oku(*p);
    EXPECT_EQ(oge.has_value(), d.gonderilir) << d.ad;
    if (oge) {
      EXPECT_EQ(oge, PanoOgesi(pano::Metin{tam})) << d.ad;
    }
  }
}

TEST_F(XPano, YazilanMetinBaskaProgramlaraSunulur) {
  auto p = ac();
  const std::string turkce = "Tabletten: ağaç, İstanbul, ğüşıöç";
  {
    PanoEsitleme e(*p);
    PanoYazici yazici(e);
    yazici.ekle(pano::Metin{turkce});
  }  // the writing thread has ended: the clipboard thread answers on
  ASSERT_TRUE(bekle([&] { return test::xclip_oku(gorunum()) == turkce; }));
  EXPECT_EQ(p->metin_oku(), turkce) << "while the host owns it, from its own item";

  auto i = isteyici();
  EXPECT_EQ(i->hedefler(), (std::vector<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING",
                                                     "text/plain;charset=utf-8"}))
      << "no STRING: ğ and ş have no Latin-1 form";
  auto duz = i->iste("text/plain;charset=utf-8");
  ASSERT_TRUE(duz);
  EXPECT_EQ(duz->veri, turkce);
  EXPECT_EQ(duz->tur, "text/plain;charset=utf-8");
  auto utf8 = i->iste("UTF8_STRING");
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8->tur, "UTF8_STRING");
  EXPECT_EQ(utf8->bicim, 8);
  EXPECT_FALSE(i->iste("STRING"));
  EXPECT_FALSE(i->iste("image/png"));
  EXPECT_FALSE(i->iste("text/html"));
  auto zaman = i->iste("TIMESTAMP");
  ASSERT_TRUE(zaman);
  EXPECT_EQ(zaman->tur, "INTEGER");
  ASSERT_EQ(zaman->veri.size(), 4u);
  std::uint32_t t = 0;
  std::memcpy(&t, zaman->veri.data(), 4);
  EXPECT_NE(t, 0u) << "taken with the server's time, not CurrentTime";
  EXPECT_EQ(i->coklu_iste({"UTF8_STRING", "text/html", "text/plain;charset=utf-8"}),
            (std::vector<std::optional<std::string>>{turkce, std::nullopt, turkce}));

  // A text with a Latin-1 form is offered as STRING too.
  ASSERT_TRUE(p->metin_yaz("çok güzel"));
  EXPECT_EQ(i->hedefler().back(), "STRING");
  auto latin1 = i->iste("STRING");
  ASSERT_TRUE(latin1);
  EXPECT_EQ(latin1->veri, "\xE7ok g\xFCzel");
  EXPECT_EQ(test::xclip_oku(gorunum()), "çok güzel");
}

TEST_F(XPano, TablettenGelenGorselRgbaOlarakSunulur) {
  auto p = ac();
  PanoEsitleme e(*p);
  struct Durum {
    const char* ad;
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> rgba;  // 2×1 pixels as another program decodes the offered PNG
  };
  for (auto& d : std::vector<Durum>{
           {"saydamlıklı gri", test::png_yaz(2, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {50, 128, 200, 0}),
            {50, 50, 50, 128, 200, 200, 200, 0}},
           {"16 bit RGB", test::png_yaz(2, 1, SPNG_COLOR_TYPE_TRUECOLOR, 16,
                                        test::u16({0x1234, 0xabcd, 0xff00, 0, 0x00ff, 0x8080})),
            {0x12, 0xab, 0xff, 255, 0x00, 0x00, 0x80, 255}},
       }) {
    ASSERT_TRUE(e.uygula(pano::Gorsel{d.png})) << d.ad;
    auto png = test::xclip_oku(gorunum(), "image/png");
    ASSERT_TRUE(png) << d.ad;
    auto g = png_coz(baytlar(*png));
    ASSERT_TRUE(g) << d.ad;
    EXPECT_EQ(*g, (RgbaGorsel{2, 1, d.rgba})) << d.ad;
    // The offered PNG is 8-bit RGBA itself.
    EXPECT_EQ(static_cast<std::uint8_t>((*png)[24]), 8) << d.ad;
    EXPECT_EQ(static_cast<std::uint8_t>((*png)[25]), SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) << d.ad;
  }
  EXPECT_EQ(isteyici()->hedefler(), (std::vector<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "image/png"}));
}

TEST_F(XPano, BirakilanOkumalarAtomBiriktirmezGecParcaSonrakineUlasmaz) {
  auto p = ac({.okuma_suresi = ch::milliseconds(300), .metin_siniri = 2000, .png_siniri = 2000});
  struct Durum {
    const char* ad;
    std::vector<XBicim> bicimler;
    XSahibi::Ayar ayar;
    std::optional<std::string> okunan;
  };
  // Each owner is given up on while it still has more to send, and stays.
  const std::vector<Durum> durumlar{
      {"INCR görsel, duyurulan boy sınırı aşıyor", {{"image/png", std::string(4000, 'g')}}, {.parca = 1000}, {}},
      {"INCR metin, sınırı aşınca kesilir",
       {{"UTF8_STRING", std::string(5000, 'm')}},
       {.parca = 1000},
       std::string(2001, 'm')},
      {"hiç cevap vermeyen", {{"UTF8_STRING", "sessiz"}}, {.sessiz = true}, {}},
  };
  const std::string dogru = [] {
    std::string s;
    while (s.size() < 1900) s += "sonraki kopya ";
    return s;
  }();
  auto i = isteyici();
  const auto ilk_sonda = i->atom("DENEME_SONDA_ILK");
  std::vector<std::unique_ptr<XSahibi>> birakilanlar;
  auto sonraki = sahip();
  for (int tur = 0; tur < 4; ++tur) {
    for (auto& d : durumlar) {
      birakilanlar.push_back(sahip());
      auto onceki = p->sira();
      ASSERT_TRUE(birakilanlar.back()->sahiplen(d.bicimler, d.ayar)) << d.ad;
      ASSERT_TRUE(degisti(*p, onceki)) << d.ad;
      EXPECT_EQ(p->metin_oku(), d.okunan) << d.ad;
      // The next owner's answer comes in parts too, into the same property name: a part of the
      // owner given up on would land among them.
      onceki = p->sira();
      ASSERT_TRUE(sonraki->sahiplen({{"UTF8_STRING", dogru}}, {.parca = 300})) << d.ad;
      ASSERT_TRUE(degisti(*p, onceki)) << d.ad;
      EXPECT_EQ(pano_oku(*p), PanoOgesi(pano::Metin{dogru})) << d.ad << ", tur " << tur;
    }
  }
  // Atoms are numbered in order and never freed: only the second probe is new.
  EXPECT_EQ(i->atom("DENEME_SONDA_SON"), ilk_sonda + 1);
}

TEST_F(XPano, KendiYazisiGeriGelmezBaskasininkiGelir) {
  auto p = ac();
  PanoEsitleme e(*p);
  auto acik = [] { return true; };
  std::uint32_t son = p->sira();
  const auto once = p->sira();
  ASSERT_TRUE(e.uygula(pano::Metin{"tabletten"}));
  // A read goes through the clipboard's thread: the server's report of the host's ownership,
  // queued before the write returned, has been handled by then.
  EXPECT_EQ(p->metin_oku(), "tabletten");
  const auto sira = p->sira();
  EXPECT_EQ(sira, once + 1) << "the host's own ownership counted twice";
  EXPECT_EQ(e.yokla(son, acik), std::nullopt);

  auto x = xclip("bilgisayarda kopyalandı");
  ASSERT_TRUE(degisti(*p, sira));
  EXPECT_EQ(e.yokla(son, acik), PanoOgesi(pano::Metin{"bilgisayarda kopyalandı"}));
}

TEST_F(XPano, AyniPenceredenIkiKopyaIkiKezGorulur) {
  auto p = ac();
  PanoEsitleme e(*p);
  std::uint32_t son = p->sira();
  auto s = sahip();
  for (const char* m : {"ilk kopya", "ikinci kopya"}) {
    const auto onceki = p->sira();
    ASSERT_TRUE(s->sahiplen({{"UTF8_STRING", m}}));
    ASSERT_TRUE(degisti(*p, onceki)) << m;
    EXPECT_EQ(e.yokla(son, [] { return true; }), PanoOgesi(pano::Metin{m}));
  }
}

TEST_F(XPano, SessizSahipIzleyiciyiDurdurmaz) {
  auto p = ac();
  Izleyen iz(*p);

  auto s = sahip();
  auto onceki = p->sira();
  ASSERT_TRUE(s->sahiplen({{"UTF8_STRING", "cevapsız"}}, {.sessiz = true}));
  ASSERT_TRUE(degisti(*p, onceki));
  const auto bas = ch::steady_clock::now();
  iz.b.tur();  // returns once the round has ended
  const auto sure = ch::steady_clock::now() - bas;
  EXPECT_GE(s->istek_sayisi(), 1);
  EXPECT_GE(sure, ch::milliseconds(900)) << "given up before its time";
  EXPECT_LT(sure, ch::seconds(5));

  onceki = p->sira();
  auto x = xclip("sonra");
  ASSERT_TRUE(degisti(*p, onceki));
  iz.b.tur();
  EXPECT_EQ(iz.yayinlanan(), (std::vector<PanoOgesi>{pano::Metin{"sonra"}}));
}

TEST_F(XPano, UzayanOkumaSirasindaKopyalananMetinGider) {
  // The image's owner answers each part at once and never ends; through the relay its next part is
  // always there before the clipboard's thread looks again, as on a loaded machine. Its read would
  // go on for its whole time, which is long here.
  auto g = geciktirici();
  auto p = ac({.gorunum = g->gorunum(), .okuma_suresi = ch::seconds(20)});
  Izleyen iz(*p);

  auto gorsel = sahip();
  auto metin = sahip();
  auto onceki = p->sira();
  ASSERT_TRUE(gorsel->sahiplen({{"image/png", std::string(4096, 'g')}}, {.parca = 64, .bitmez = true}));
  ASSERT_TRUE(degisti(*p, onceki));
  auto tur = std::async(std::launch::async, [&] { iz.b.tur(); });
  // Once the image is being read (its formats asked, then the image), well within the read's time,
  // a text is copied.
  ASSERT_TRUE(bekle([&] { return gorsel->istek_sayisi() >= 2; }));
  onceki = p->sira();
  ASSERT_TRUE(metin->sahiplen({{"UTF8_STRING", "görselin ardından"}}));
  const auto kopyalandi = ch::steady_clock::now();
  ASSERT_TRUE(degisti(*p, onceki));
  tur.get();
  // The copy ends the image's read: the text is not held up for the read's whole time.
  EXPECT_LT(ch::steady_clock::now() - kopyalandi, ch::seconds(5));
  iz.b.tur();
  EXPECT_EQ(iz.yayinlanan(), (std::vector<PanoOgesi>{pano::Metin{"görselin ardından"}}));
}

TEST_F(XPano, GonderilmeyenGorselinNedeniGunlukte) {
  // The owner sends two parts of its image and stops.
  auto p = ac({.cevap_suresi = ch::milliseconds(200)});
  std::vector<std::string> satirlar;
  PanoEsitleme e(*p, [&](std::string_view s) { satirlar.emplace_back(s); });
  std::uint32_t son = p->sira();
  auto s = sahip();
  const auto onceki = p->sira();
  const auto png = metin(png_kodla(gurultu(20, 20)).value());
  ASSERT_TRUE(s->sahiplen({{"image/png", png}}, {.parca = 100, .durdugu_parca = 2}));
  ASSERT_TRUE(degisti(*p, onceki));
  EXPECT_EQ(e.yokla(son, [] { return true; }), std::nullopt);
  EXPECT_EQ(satirlar, std::vector<std::string>{"pano görseli tablete gönderilmedi: sahibi 200 ms boyunca bir şey "
                                               "göndermedi (200 bayt gelmişti)"});
}

TEST_F(XPano, YetismeyenOkumaBirKezDahaYapilir) {
  // The relay holds the answer bringing the offered formats for longer than the watcher waits for a
  // read (its time and 2 s more): the read is not made in time, as when it waits behind another.
  auto g = geciktirici();
  g->bekleme_ayarla(ch::seconds(3));
  auto p = ac({.gorunum = g->gorunum(), .okuma_suresi = ch::milliseconds(300)});
  Izleyen iz(*p);

  auto s = sahip();
  const auto onceki = p->sira();
  ASSERT_TRUE(s->sahiplen({{"UTF8_STRING", "geç okunan"}}));
  ASSERT_TRUE(degisti(*p, onceki));
  iz.b.tur();
  EXPECT_EQ(iz.yayinlanan(), std::vector<PanoOgesi>{});
  g->bekleme_ayarla(ch::milliseconds(0));
  iz.b.tur();
  iz.b.tur();
  EXPECT_EQ(iz.yayinlanan(), (std::vector<PanoOgesi>{pano::Metin{"geç okunan"}}));
}

TEST_F(XPano, EkranYenidenBaslayincaYenidenBaglanir) {
  struct Durum {
    const char* ad;
    bool kurulurken_yok;  // the display is down when the clipboard is made
    std::size_t kayip_satiri;
  };
  for (auto& d : std::vector<Durum>{
           {"ekran pano çalışırken yeniden başlar", false, 1},
           {"pano ekran yokken kurulur", true, 0},
       }) {
    auto satirlar = std::make_shared<ortak::Kilitli<std::vector<std::string>>>();
    XPanoAyari a;
    a.gorunum = gorunum();
    a.yeniden_baglanma = ch::milliseconds(100);
    a.gunluk = [satirlar](std::string_view s) { satirlar->ile([&](auto& v) { v.emplace_back(s); }); };
    if (d.kurulurken_yok) x_->durdur();
    XPanosu p(a);
    PanoEsitleme e(p);
    std::uint32_t son = p.sira();
    auto acik = [] { return true; };
    if (!d.kurulurken_yok) {
      ASSERT_TRUE(p.bagli()) << d.ad;
      ASSERT_TRUE(e.uygula(pano::Metin{"önce"})) << d.ad;
    }
    ASSERT_TRUE(x_->yeniden_baslat()) << d.ad;
    if (!d.kurulurken_yok) {
      ASSERT_TRUE(bekle([&] { return !satirlar->kopya().empty(); })) << d.ad;
    }
    ASSERT_TRUE(bekle([&] { return p.bagli(); })) << d.ad;
    // Both ways again: the tablet's text can be pasted here, and a copy here goes to the tablet.
    ASSERT_TRUE(e.uygula(pano::Metin{"tabletten, yeni sunucuya"})) << d.ad;
    EXPECT_EQ(test::xclip_oku(gorunum()), "tabletten, yeni sunucuya") << d.ad;
    e.yokla(son, acik);
    const auto onceki = p.sira();
    auto x = xclip("burada kopyalandı");
    ASSERT_TRUE(degisti(p, onceki)) << d.ad;
    EXPECT_EQ(e.yokla(son, acik), PanoOgesi(pano::Metin{"burada kopyalandı"})) << d.ad;
    const auto s = satirlar->kopya();
    ASSERT_EQ(s.size(), d.kayip_satiri) << d.ad;
    if (!s.empty()) {
      EXPECT_EQ(s.front(), fmt::format("X panosu kayboldu ({}): X bağlantısı koptu; ekran dönünce yeniden bağlanılacak",
                                        gorunum()))
          << d.ad;
    }
  }
}

TEST_F(XPano, PlatformPanosuEkranaGore) {
  ekranwin::test::SabitOrtam ortam;
  EXPECT_NE(dynamic_cast<sistem::BellekPanosu*>(platform_panosu(ortam).get()), nullptr);
  ortam.degiskenler["DISPLAY"] = "";
  EXPECT_NE(dynamic_cast<sistem::BellekPanosu*>(platform_panosu(ortam).get()), nullptr);
  ortam.degiskenler["DISPLAY"] = gorunum();
  auto p = platform_panosu(ortam);
  auto* x = dynamic_cast<XPanosu*>(p.get());
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->bagli());
}
