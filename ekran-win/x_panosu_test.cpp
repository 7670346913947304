// The X clipboard on a private Xvfb, with xclip and a client of our own as the other programs.
#include "app/x_panosu.hpp"

#include <gtest/gtest.h>
#include <spng.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "app/pano.hpp"
#include "app/platform_hizmetleri.hpp"
#include "app/png.hpp"
#include "app/test/png_ornegi.hpp"
#include "app/test/sahte_bekleyici.hpp"
#include "app/test/x_pano_istemcisi.hpp"
#include "app/x_pano_dongusu.hpp"
#include "ekran-win/test/kayitli.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ekran/tasima/test/yigin.hpp"
#include "ortak/kilitli.hpp"
#include "ortak/test/bekle.hpp"

using namespace app;
using app::test::XBicim;
using app::test::XclipKopyasi;
using app::test::XIsteyici;
using app::test::XSahibi;
using ekran::PanoOgesi;
using ekran::tasima::test::yigin_bayt;
using ortak::test::bekle;
using sistem::RgbaGorsel;
namespace pano = ekran::pano;
namespace ch = std::chrono;

namespace {

RgbaGorsel gurultu(std::uint32_t g, std::uint32_t y, unsigned tohum = 7) {
  std::mt19937 r(tohum);
  RgbaGorsel v{g, y, std::vector<std::uint8_t>(std::size_t{g} * y * 4)};
  for (auto& b : v.piksel) b = static_cast<std::uint8_t>(r());
  return v;
}

std::string metin(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::vector<std::uint8_t> baytlar(std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

class XPano : public ::testing::Test {
 public:
  void SetUp() override {
    auto x = ekranwin::test::Xvfb::baslat(64, 64);
    ASSERT_TRUE(x) << x.error().mesaj;
    x_ = std::move(*x);
  }

  const std::string& gorunum() const { return x_->gorunum(); }

  std::unique_ptr<XPanosu> ac(XPanoAyari a = {}) {
    a.gorunum = gorunum();
    auto p = std::make_unique<XPanosu>(a);
    EXPECT_TRUE(p->bagli());
    return p;
  }

  std::unique_ptr<XSahibi> sahip() {
    auto s = XSahibi::baglan(gorunum());
    if (!s) throw std::runtime_error(s.error().mesaj);
    return std::move(*s);
  }

  std::unique_ptr<XIsteyici> isteyici() {
    auto i = XIsteyici::baglan(gorunum());
    if (!i) throw std::runtime_error(i.error().mesaj);
    return std::move(*i);
  }

  XclipKopyasi xclip(std::string_view veri, const std::string& hedef = {}) {
    auto k = XclipKopyasi::baslat(gorunum(), veri, hedef);
    if (!k) throw std::runtime_error(k.error().mesaj);
    return std::move(*k);
  }

  // Waits until the clipboard has counted a change after `onceki`.
  static bool degisti(const XPanosu& p, std::uint32_t onceki) {
    return bekle([&] { return p.sira() != onceki; });
  }

  std::unique_ptr<ekranwin::test::Xvfb> x_;
};

// Another program's copy, made by `kopyala`, and what the host reads from it.
struct OkumaDurumu {
  const char* ad;
  std::function<std::shared_ptr<void>(XPano&)> kopyala;
  std::optional<PanoOgesi> beklenen;
};

}  // namespace

TEST(XPanoMetin, CevirilerVeLatin1) {
  auto b = [](std::string_view s) { return baytlar(s); };
  struct Durum {
    const char* ad;
    std::vector<std::uint8_t> ham;
    bool latin1;
    std::size_t sinir;
    std::string beklenen;
  };
  for (auto& d : std::vector<Durum>{
           {"UTF-8 olduğu gibi", b("ağaç İĞÜ"), false, 100, "ağaç İĞÜ"},
           {"Latin-1 çevrilir", b("\xE7ok g\xFCzel"), true, 100, "çok güzel"},
           {"geçersiz UTF-8 yerine U+FFFD", b("a\xFF" "b"), false, 100, "a\xEF\xBF\xBD" "b"},
           {"NUL'da biter", {'a', 'b', 0, 'c'}, false, 100, "ab"},
           {"sınırda", b("abcd"), false, 4, "abcd"},
           {"sınırı aşan bir bayt fazlasına kesilir", b("abcdefgh"), false, 4, "abcde"},
           {"Latin-1 çevrilince aşan", b("\xE9\xE9\xE9\xE9"), true, 5, "ééé"},
       }) {
    EXPECT_EQ(xpano::x_metni(d.ham, d.latin1, d.sinir), d.beklenen) << d.ad;
  }
  EXPECT_EQ(xpano::latin1_yaz("çok güzel"), "\xE7ok g\xFCzel");
  EXPECT_EQ(xpano::latin1_yaz("ağaç"), std::nullopt) << "ğ has no Latin-1 form";
  EXPECT_EQ(xpano::latin1_yaz("a\xFF"), std::nullopt) << "invalid UTF-8";
}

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

TEST_F(XPano, GorselOkumaSinirlari) {
  auto resim = gurultu(40, 30);
  auto png = metin(png_kodla(resim).value());
  // A valid PNG whose pixels would take more than 64 MiB: one bit a pixel, all zero, so the file is
  // small (a gray pixel counts two bytes).
  auto dev = metin(test::png_yaz(8192, 4097, SPNG_COLOR_TYPE_GRAYSCALE, 1,
                                 std::vector<std::uint8_t>(std::size_t{8192 / 8} * 4097)));
  ASSERT_LT(dev.size(), 1u << 20);
  struct Durum {
    const char* ad;
    std::string png;
    std::size_t png_siniri;
    bool okunur;
  };
  std::vector<std::unique_ptr<XSahibi>> sahipler;  // until the end, as above
  for (auto& d : std::vector<Durum>{
           {"PNG sınırında", png, png.size(), true},
           {"PNG sınırı bir bayt aşılınca", png, png.size() - 1, false},
           {"64 MiB'tan büyük piksel", dev, X_PANO_PNG_SINIRI, false},
       }) {
    auto p = ac({.png_siniri = d.png_siniri});
    for (std::size_t parca : {std::size_t{0}, std::size_t{1000}}) {
      sahipler.push_back(sahip());
      const auto onceki = p->sira();
      ASSERT_TRUE(sahipler.back()->sahiplen({{"image/png", d.png}}, {.parca = parca}));
      ASSERT_TRUE(degisti(*p, onceki));
      auto g = p->gorsel_oku();
      EXPECT_EQ(g.has_value(), d.okunur) << d.ad << " parça " << parca;
      if (g && d.okunur) {
        EXPECT_EQ(*g, resim) << d.ad;
      }
    }
  }
}

TEST_F(XPano, SiniriAsanGorselOkunmadanReddedilir) {
  // Noise does not compress: about 3 MB of PNG.
  auto resim = gurultu(1000, 750, 5);
  const auto png = metin(png_kodla(resim).value());
  constexpr std::size_t PARCA = 64 << 10;
  struct Durum {
    const char* ad;
    std::size_t png_siniri;
    XSahibi::Ayar sahip;
    bool okunur;
    std::size_t tepe;  // the most the heap may grow by while reading
  };
  const std::size_t boy = png.size();
  constexpr std::size_t REDDEDILEN = 512 << 10;
  std::vector<std::unique_ptr<XSahibi>> sahipler;  // until the end, as above
  for (auto& d : std::vector<Durum>{
           {"INCR, duyurulan boy sınırı aşıyor", boy - 1, {.parca = PARCA}, false, REDDEDILEN},
           {"tek parça, özelliğin boyu sınırı aşıyor", boy - 1, {}, false, REDDEDILEN},
           {"INCR, sınırda", boy, {.parca = PARCA}, true, boy + boy / 4},
           // The announced size is only a lower bound: the buffer still stops at the bound, though
           // its last doubling holds the old and the new one for a moment.
           {"INCR, duyurulan boy eksik", boy, {.parca = PARCA, .duyurulan = 1000}, true, 2 * boy},
       }) {
    auto p = ac({.png_siniri = d.png_siniri});
    sahipler.push_back(sahip());
    const auto onceki = p->sira();
    ASSERT_TRUE(sahipler.back()->sahiplen({{"image/png", png}}, d.sahip));
    ASSERT_TRUE(degisti(*p, onceki));
    // The heap while the read runs, and what it keeps: the item it fetched.
    const auto taban = yigin_bayt();
    std::atomic<std::size_t> tepe{taban};
    std::atomic<bool> bitti{false};
    std::thread olcer([&] {
      while (!bitti) {
        tepe = std::max(tepe.load(), yigin_bayt());
        std::this_thread::sleep_for(ch::microseconds(200));
      }
    });
    EXPECT_EQ(p->metin_oku(), std::nullopt) << d.ad;
    const auto kalan = yigin_bayt();
    bitti = true;
    olcer.join();
    const auto tepe_artisi = std::max(tepe.load(), kalan) - taban;
    EXPECT_LT(tepe_artisi, d.tepe) << d.ad << ": the heap grew by " << tepe_artisi << " bytes";
    if (d.okunur) {
      const auto kalan_artisi = kalan > taban ? kalan - taban : 0;
      EXPECT_LT(kalan_artisi, boy + (256 << 10)) << d.ad << ": the buffer kept " << kalan_artisi << " bytes";
      EXPECT_EQ(p->gorsel_oku(), resim) << d.ad;
    } else {
      EXPECT_EQ(p->gorsel_oku(), std::nullopt) << d.ad;
    }
  }
}

TEST_F(XPano, BuyukGorselXclipIleParcaParcaOkunur) {
  // Larger than xclip sends at once: it comes by INCR.
  auto resim = gurultu(1200, 1000, 11);
  auto png = png_kodla(resim).value();
  ASSERT_GT(png.size(), 4u << 20);
  auto p = ac();
  const auto onceki = p->sira();
  auto x = xclip(metin(png), "image/png");
  ASSERT_TRUE(degisti(*p, onceki));
  auto xclipten = isteyici()->iste("image/png");
  ASSERT_TRUE(xclipten);
  EXPECT_TRUE(xclipten->parcali);
  EXPECT_EQ(p->gorsel_oku(), resim);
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

TEST_F(XPano, SecimBildirimininSonBaytlariSifir) {
  // The notice's fields end at byte 24; the 8 bytes after them reach every program that pastes.
  auto p = ac();
  ASSERT_TRUE(p->metin_yaz("yapıştırılan"));
  auto i = isteyici();
  for (const char* hedef : {"UTF8_STRING", "text/html"}) {
    i->iste(hedef);
    const auto& b = i->son_bildirim();
    EXPECT_EQ(b[0] & 0x7F, XCB_SELECTION_NOTIFY) << hedef;
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 24, b.end()), std::vector<std::uint8_t>(8, 0)) << hedef;
  }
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

TEST_F(XPano, SunucununIstekSinirindanBuyukCevapParcaParca) {
  // Noise does not compress: the PNG is larger than the 16 MiB a request of Xvfb may carry.
  auto resim = gurultu(2200, 2000, 3);
  auto p = ac();
  ASSERT_TRUE(p->gorsel_yaz(resim));
  auto i = isteyici();
  auto cevap = i->iste("image/png");
  ASSERT_TRUE(cevap);
  EXPECT_TRUE(cevap->parcali);
  EXPECT_GT(cevap->veri.size(), 16u << 20);
  EXPECT_EQ(png_coz(baytlar(cevap->veri)), resim);
  auto x = test::xclip_oku(gorunum(), "image/png");
  ASSERT_TRUE(x);
  EXPECT_EQ(*x, cevap->veri);
}

TEST_F(XPano, YaridaKaybolanIsteyiciSahibiDurdurmaz) {
  auto p = ac({.parca = 1000});
  const std::string uzun(200'000, 'x');
  ASSERT_TRUE(p->metin_yaz(uzun));
  EXPECT_TRUE(isteyici()->parcali_istegi_yarida_birak("UTF8_STRING"));
  // Others are still answered, in parts and whole.
  auto i = isteyici();
  auto cevap = i->iste("UTF8_STRING");
  ASSERT_TRUE(cevap);
  EXPECT_TRUE(cevap->parcali);
  EXPECT_EQ(cevap->veri, uzun);
  EXPECT_EQ(test::xclip_oku(gorunum()), uzun);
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

TEST_F(XPano, BaskaProgramAlincaOgeBirakilir) {
  auto p = ac();
  ASSERT_TRUE(p->metin_yaz("bizim"));
  auto s = sahip();
  auto onceki = p->sira();
  ASSERT_TRUE(s->sahiplen({{"UTF8_STRING", "onların"}}));
  ASSERT_TRUE(degisti(*p, onceki));
  EXPECT_EQ(p->metin_oku(), "onların");
  // The other program goes, and the clipboard is empty: the host's old item is not offered again.
  onceki = p->sira();
  s.reset();
  ASSERT_TRUE(degisti(*p, onceki));
  EXPECT_EQ(p->metin_oku(), std::nullopt);
  EXPECT_EQ(test::xclip_oku(gorunum()), std::nullopt);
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
  PanoEsitleme e(*p);
  test::SahteBekleyici b;
  std::mutex kilit;
  std::vector<PanoOgesi> yayinlanan;
  PanoIzleyici izleyici(
      e, [] { return true; },
      [&](PanoOgesi o) {
        std::lock_guard k(kilit);
        yayinlanan.push_back(std::move(o));
      },
      b);
  b.bekleyene_kadar(1);

  auto s = sahip();
  auto onceki = p->sira();
  ASSERT_TRUE(s->sahiplen({{"UTF8_STRING", "cevapsız"}}, {.sessiz = true}));
  ASSERT_TRUE(degisti(*p, onceki));
  const auto bas = ch::steady_clock::now();
  b.tur();  // returns once the round has ended
  const auto sure = ch::steady_clock::now() - bas;
  EXPECT_GE(s->istek_sayisi(), 1);
  EXPECT_GE(sure, ch::milliseconds(900)) << "given up before its time";
  EXPECT_LT(sure, ch::seconds(5));

  onceki = p->sira();
  auto x = xclip("sonra");
  ASSERT_TRUE(degisti(*p, onceki));
  b.tur();
  std::lock_guard k(kilit);
  EXPECT_EQ(yayinlanan, (std::vector<PanoOgesi>{pano::Metin{"sonra"}}));
}

TEST_F(XPano, BaglantiKopuncaOkumaBosYazmaBasarisiz) {
  auto p = ac();
  ASSERT_TRUE(p->metin_yaz("önce"));
  x_->durdur();
  ASSERT_TRUE(bekle([&] { return !p->bagli(); }));
  const auto sira = p->sira();
  EXPECT_EQ(p->metin_oku(), std::nullopt);
  EXPECT_EQ(p->gorsel_oku(), std::nullopt);
  EXPECT_FALSE(p->metin_yaz("sonra"));
  EXPECT_FALSE(p->gorsel_yaz(gurultu(2, 2)));
  EXPECT_EQ(p->sira(), sira);

  // A display that cannot be reached at all is the same.
  XPanosu yok({.gorunum = ":9999"});
  EXPECT_FALSE(yok.bagli());
  EXPECT_EQ(yok.metin_oku(), std::nullopt);
  EXPECT_FALSE(yok.metin_yaz("x"));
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
