#include "masaustu/https.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "masaustu/test/https_sunucusu.hpp"

namespace masaustu {
namespace {

using test::HttpsSunucusu;

struct HttpsDuzeni {
  HttpsSunucusu sunucu;
  CurlAktarici aktarici{CurlAktarici::Ayar{.ca_dosyasi = sunucu.sertifika_dosyasi()}};
};

struct Parca {
  std::size_t uzunluk;
  std::optional<std::uint64_t> toplam;
};

TEST(Https, GovdeParcaParcaToplamlaGelir) {
  HttpsDuzeni d;
  std::string govde(300'000, 'a');
  for (std::size_t i = 0; i < govde.size(); ++i) govde[i] = static_cast<char>(i * 7);
  for (bool uzunluk_yok : {false, true}) {
    d.sunucu.yanit("/paket", {200, govde, {}, uzunluk_yok});
    std::vector<Parca> parcalar;
    auto y = d.aktarici.getir(d.sunucu.adres("/paket"), govde.size(),
                              [&](std::size_t n, std::optional<std::uint64_t> t) { parcalar.push_back({n, t}); });
    ASSERT_TRUE(y) << y.error().mesaj;
    EXPECT_EQ(y->durum, 200);
    EXPECT_EQ(y->govde, govde);
    std::size_t toplam = 0;
    for (auto& p : parcalar) {
      toplam += p.uzunluk;
      EXPECT_EQ(p.toplam, uzunluk_yok ? std::nullopt : std::optional<std::uint64_t>(govde.size()));
    }
    EXPECT_EQ(toplam, govde.size());
    EXPECT_GT(parcalar.size(), 1u);
  }
  d.sunucu.yanit("/bos", {204, "", {}, false});
  auto y = d.aktarici.getir(d.sunucu.adres("/bos"), 10);
  ASSERT_TRUE(y) << y.error().mesaj;
  EXPECT_EQ(y->durum, 204);
  EXPECT_EQ(y->govde, "");
}

TEST(Https, YonlendirmeYalnizHttpsIleIzlenir) {
  HttpsDuzeni d;
  d.sunucu.yanit("/son", {200, "tamam", {}, false});
  d.sunucu.yanit("/git", {302, "", {{"Location", d.sunucu.adres("/son")}}, false});
  auto port = std::to_string(d.sunucu.port());
  d.sunucu.yanit("/duz", {302, "", {{"Location", "http://localhost:" + port + "/son"}}, false});
  auto y = d.aktarici.getir(d.sunucu.adres("/git"), 100);
  ASSERT_TRUE(y) << y.error().mesaj;
  EXPECT_EQ(y->govde, "tamam");
  auto r = d.aktarici.getir(d.sunucu.adres("/duz"), 100);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().mesaj.starts_with("sunucuya ulaşılamadı: ")) << r.error().mesaj;
  EXPECT_EQ(d.sunucu.istekler(), (std::vector<std::string>{"/git", "/son", "/duz"}));
}

// None of these reaches a body: plain HTTP, a certificate nobody vouched for, a name the certificate
// does not carry, an error status.
TEST(Https, GuvenilmeyenBaglantiReddedilir) {
  HttpsDuzeni d;
  d.sunucu.yanit("/x", {200, "gizli", {}, false});
  CurlAktarici sistemin;  // the system's authorities only
  auto port = std::to_string(d.sunucu.port());
  struct Durum {
    const char* ad;
    Aktarici& a;
    std::string adres;
  } durumlar[] = {
      {"http", d.aktarici, "http://localhost:" + port + "/x"},
      {"unknown authority", sistemin, d.sunucu.adres("/x")},
      {"wrong name", d.aktarici, "https://127.0.0.1:" + port + "/x"},
      {"404", d.aktarici, d.sunucu.adres("/yok")},
  };
  for (auto& c : durumlar) {
    auto r = c.a.getir(c.adres, 100);
    ASSERT_FALSE(r) << c.ad;
    EXPECT_TRUE(r.error().mesaj.starts_with("sunucuya ulaşılamadı: ")) << c.ad << ": " << r.error().mesaj;
  }
}

TEST(Https, SiniriAsanGovdeKesilir) {
  HttpsDuzeni d;
  for (bool uzunluk_yok : {false, true}) {
    d.sunucu.yanit("/buyuk", {200, std::string(200'000, 'b'), {}, uzunluk_yok});
    std::size_t gelen = 0;
    auto r = d.aktarici.getir(d.sunucu.adres("/buyuk"), 100'000,
                              [&](std::size_t n, std::optional<std::uint64_t>) { gelen += n; });
    ASSERT_FALSE(r) << uzunluk_yok;
    EXPECT_EQ(r.error().mesaj, "yanıt çok büyük");
    EXPECT_LE(gelen, 100'000u);
  }
}

}  // namespace
}  // namespace masaustu
