// The X clipboard on a private Xvfb, with xclip and a client of our own as the other programs.
#include "ekran-win/x_panosu.hpp"

#include <gtest/gtest.h>
#include <spng.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "ekran-win/png.hpp"
#include "ekran-win/test/png_ornegi.hpp"
#include "ekran-win/test/x_pano_duzeni.hpp"
#include "ekran-win/test/x_pano_istemcisi.hpp"
#include "ekran-win/x_pano_dongusu.hpp"
#include "ekran/tasima/test/yigin.hpp"
#include "ortak/test/bekle.hpp"

using namespace ekranwin;
using namespace ekranwin::test::xpano_ornek;
using ekran::tasima::test::yigin_bayt;
using ekranwin::test::XPano;
using ekranwin::test::XBicim;
using ekranwin::test::XclipKopyasi;
using ekranwin::test::XSahibi;
using ortak::test::bekle;
namespace ch = std::chrono;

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
  // Larger than the bound it is read against, in parts whose doublings stop just under it (16
  // parts of 1 MiB - 1), as xclip sends a large image. Refused, so its bytes need not be a PNG's.
  constexpr std::size_t BUYUK_SINIR = 16 << 20, BUYUK_PARCA = (1 << 20) - 1;
  const std::string buyuk(BUYUK_SINIR + 2 * BUYUK_PARCA, 'x');
  struct Durum {
    const char* ad;
    std::size_t png_siniri;
    XSahibi::Ayar sahip;
    bool okunur;
    std::size_t tepe;                   // the most the heap may grow by while reading
    const std::string* veri = nullptr;  // the item; none: the PNG
  };
  const std::size_t boy = png.size();
  constexpr std::size_t REDDEDILEN = 512 << 10;
  std::vector<std::unique_ptr<XSahibi>> sahipler;  // until the end, as above
  for (auto& d : std::vector<Durum>{
           {"INCR, duyurulan boy sınırı aşıyor", boy - 1, {.parca = PARCA}, false, REDDEDILEN},
           {"tek parça, özelliğin boyu sınırı aşıyor", boy - 1, {}, false, REDDEDILEN},
           {"INCR, sınırda", boy, {.parca = PARCA}, true, boy + boy / 4},
           // The announced size is only a lower bound: the buffer still stops at the bound, and its
           // last growth copies at most half of it (the heap counts the new buffer whole).
           {"INCR, duyurulan boy eksik", boy, {.parca = PARCA, .duyurulan = 1000}, true, boy + boy / 2},
           // Read to the bound and refused: never two copies of it, only the bound and one part.
           {"INCR, boy duyurulmadan sınırı aşıyor", BUYUK_SINIR, {.parca = BUYUK_PARCA, .duyurulan = 0}, false,
            BUYUK_SINIR + BUYUK_PARCA + (256 << 10), &buyuk},
       }) {
    auto p = ac({.png_siniri = d.png_siniri});
    sahipler.push_back(sahip());
    const auto onceki = p->sira();
    ASSERT_TRUE(sahipler.back()->sahiplen({{"image/png", d.veri ? *d.veri : png}}, d.sahip));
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

TEST_F(XPano, BirakilincaSurenOkumaBeklenmez) {
  // An image that never ends, on a clipboard whose reads may take long: letting the clipboard go
  // ends the read now, and later reads and writes do nothing.
  auto p = ac({.okuma_suresi = ch::seconds(20)});
  auto s = sahip();
  const auto onceki = p->sira();
  ASSERT_TRUE(s->sahiplen({{"image/png", std::string(4096, 'g')}},
                          {.parca = 64, .bitmez = true, .aralik = ch::milliseconds(20)}));
  ASSERT_TRUE(degisti(*p, onceki));
  auto okuma = std::async(std::launch::async, [&] { return p->icerik_oku(); });
  ASSERT_TRUE(bekle([&] { return s->istek_sayisi() >= 2; }));
  const auto bas = ch::steady_clock::now();
  p->birak();
  auto ic = okuma.get();
  EXPECT_LT(ch::steady_clock::now() - bas, ch::seconds(1));
  EXPECT_EQ(ic.gorsel, std::nullopt);
  EXPECT_FALSE(p->metin_yaz("sonra"));
  EXPECT_EQ(p->gorsel_oku(), std::nullopt);
}

TEST_F(XPano, HemenCevaplayipBitmeyenSahipOkumaSuresindeBirakilir) {
  // Through the relay the owner's next part is always there by the time the clipboard's thread has
  // taken the last one, as on a loaded machine: the thread's queue of events never runs empty.
  auto g = geciktirici();
  constexpr auto SURE = ch::milliseconds(500);
  auto p = ac({.gorunum = g->gorunum(), .okuma_suresi = SURE});
  struct Durum {
    const char* ad;
    XBicim bicim;
    std::size_t parca;  // small enough that no bound is reached before the time is up
  };
  // The programs stay until the end: one that went away would be counted as a change too.
  std::vector<std::unique_ptr<XSahibi>> sahipler;
  std::vector<XclipKopyasi> xclipler;
  for (auto& d : std::vector<Durum>{
           {"görsel", {"image/png", std::string(4096, 'g')}, 64},
           {"metin", {"UTF8_STRING", std::string(4096, 'm')}, 4},
       }) {
    sahipler.push_back(sahip());
    auto onceki = p->sira();
    ASSERT_TRUE(sahipler.back()->sahiplen({d.bicim}, {.parca = d.parca, .bitmez = true})) << d.ad;
    ASSERT_TRUE(degisti(*p, onceki)) << d.ad;
    const auto bas = ch::steady_clock::now();
    EXPECT_EQ(p->metin_oku(), std::nullopt) << d.ad;
    const auto sure = ch::steady_clock::now() - bas;
    EXPECT_GE(sure, SURE) << d.ad;
    EXPECT_LT(sure, SURE + ch::seconds(1)) << d.ad << ": ran past its time";
    // The owner goes on sending, to a window that is gone: the next copy is read at once.
    onceki = p->sira();
    xclipler.push_back(xclip(d.ad));
    ASSERT_TRUE(degisti(*p, onceki)) << d.ad;
    EXPECT_EQ(p->metin_oku(), d.ad);
  }
}

TEST_F(XPano, GorselOkumasiGeldikceSurerDuraninVeBitmeyeninkiSinirindaKesilir) {
  auto resim = gurultu(40, 30);
  const auto png = metin(png_kodla(resim).value());
  const std::size_t PARCA = png.size() / 24 + 1;
  struct Durum {
    const char* ad;
    XPanoAyari ayar;
    XSahibi::Ayar sahip;
    std::optional<std::string> hata;  // none: the image arrives; else the start of the reason
    ch::milliseconds en_cok;          // the longest the read may take
  };
  // The programs stay until the end: one that went away would be counted as a change too.
  std::vector<std::unique_ptr<XSahibi>> sahipler;
  std::vector<std::unique_ptr<XPanosu>> panolar;
  for (auto& d : std::vector<Durum>{
           // 24 parts 50 ms apart, more than a second in all: the read goes on while the parts keep
           // coming.
           {"düzenli ama yavaş gönderen", {}, {.parca = PARCA, .aralik = ch::milliseconds(50)}, {}, ch::seconds(5)},
           {"üç parçadan sonra duran",
            {.okuma_suresi = ch::seconds(10), .cevap_suresi = ch::milliseconds(200)},
            {.parca = PARCA, .aralik = ch::milliseconds(20), .durdugu_parca = 3},
            fmt::format("sahibi 200 ms boyunca bir şey göndermedi ({} bayt gelmişti)", 3 * PARCA),
            ch::seconds(2)},
           {"hiç bitmeden damla damla gönderen",
            {.okuma_suresi = ch::milliseconds(600), .cevap_suresi = ch::milliseconds(200)},
            {.parca = 64, .bitmez = true, .aralik = ch::milliseconds(20)},
            "okuma 600 ms içinde bitmedi (",
            ch::milliseconds(1600)},
           {"hiç bitmeden hızla gönderen, bayt sınırında",
            {.png_siniri = 64 << 10},
            {.parca = 4096, .bitmez = true},
            "PNG 65536 bayt sınırını aşıyor",
            ch::seconds(5)},
           {"duyurduğu boy bayt sınırını aşan", {.png_siniri = 1 << 20}, {.parca = 1000, .duyurulan = 2u << 20},
            "PNG 1 MiB sınırını aşıyor", ch::seconds(5)},
       }) {
    // Each row's clipboard stays too: a new connection may be given the ids of one that went, and
    // an earlier owner that never stops sending would then write into this row's window.
    panolar.push_back(ac(d.ayar));
    auto& p = panolar.back();
    sahipler.push_back(sahip());
    const auto onceki = p->sira();
    ASSERT_TRUE(sahipler.back()->sahiplen({{"image/png", png}}, d.sahip)) << d.ad;
    ASSERT_TRUE(degisti(*p, onceki)) << d.ad;
    const auto bas = ch::steady_clock::now();
    auto ic = p->icerik_oku();
    const auto sure = ch::steady_clock::now() - bas;
    EXPECT_LT(sure, d.en_cok) << d.ad;
    if (!d.hata) {
      EXPECT_EQ(ic.gorsel, resim) << d.ad << ": " << ic.hata.value_or("");
      EXPECT_EQ(ic.hata, std::nullopt) << d.ad;
      continue;
    }
    EXPECT_EQ(ic.gorsel, std::nullopt) << d.ad;
    ASSERT_TRUE(ic.hata) << d.ad;
    EXPECT_EQ(ic.hata->substr(0, d.hata->size()), *d.hata) << d.ad << ": " << *ic.hata;
    if (d.ayar.okuma_suresi < XPanoAyari{}.okuma_suresi) {
      EXPECT_GE(sure, d.ayar.okuma_suresi) << d.ad;
    }
  }
}
