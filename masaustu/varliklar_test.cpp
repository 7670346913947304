#include "masaustu/varliklar.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "masaustu/test/deneme_sayfalari.hpp"
#include "masaustu/yapilandirma.hpp"

namespace masaustu {
namespace {

using test::DenemeSayfalari;

// Every lookup row: the path as it is, with ".html", with "/index.html", and the page for the rest.
TEST(VarlikSunucusu, AramaSirasi) {
  DenemeSayfalari s({{"/index.html", "kok"},
                     {"/a.html", "a"},
                     {"/a", "a-ham"},
                     {"/b.html", "b"},
                     {"/c/index.html", "c"},
                     {"/assets/index-FerHCupD.js", "js"}});
  VarlikSunucusu v(s.sayfalar(), std::string(POLITIKA));
  struct Durum {
    std::string istek, bulunan;
  };
  for (auto& d : std::vector<Durum>{{"/a", "/a"},
                                    {"/b", "/b.html"},
                                    {"/c", "/c/index.html"},
                                    {"/c/", "/c/index.html"},
                                    {"/", "/index.html"},
                                    {"", "/index.html"},
                                    {"/yok/yol", "/index.html"},
                                    {"/assets/index-BASKA.js", "/index.html"},
                                    {"/assets/index-FerHCupD.js", "/assets/index-FerHCupD.js"}}) {
    auto* f = v.bul(d.istek);
    ASSERT_NE(f, nullptr) << d.istek;
    EXPECT_EQ(f->yol, d.bulunan) << d.istek;
  }
  DenemeSayfalari bos({});
  EXPECT_EQ(VarlikSunucusu(bos.sayfalar(), "").bul("/"), nullptr);
}

TEST(VarlikSunucusu, IcerikTurleri) {
  for (auto [yol, tur] : std::vector<std::pair<std::string, std::string>>{
           {"/index.html", "text/html; charset=utf-8"},
           {"/assets/index-FerHCupD.js", "text/javascript; charset=utf-8"},
           {"/assets/index-C92ZCRqD.css", "text/css; charset=utf-8"},
           {"/x.png", "image/png"},
           {"/x.bin", "application/octet-stream"}})
    EXPECT_EQ(icerik_turu(yol), tur) << yol;
  auto s = DenemeSayfalari::olagan();
  VarlikSunucusu v(s.sayfalar(), std::string(POLITIKA));
  auto js = v.sun("/assets/index-FerHCupD.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->govde, test::OLAGAN_BETIK);
  EXPECT_EQ(js->icerik_turu, "text/javascript; charset=utf-8");
  EXPECT_EQ(js->politika, std::nullopt);
  // A script name that is not in the table gets the page, which a browser will not run as script.
  EXPECT_EQ(v.sun("/assets/index-BASKA.js")->icerik_turu, "text/html; charset=utf-8");
}

// Each page serve gets its own nonce, the same in the page and in the policy's style-src; the
// policy names the bundle's hash in a script-src that keeps 'self'.
TEST(VarlikSunucusu, SayfaTazeNonceVeBilesikPolitikaAlir) {
  auto s = DenemeSayfalari::olagan();
  int n = 0;
  VarlikSunucusu v(s.sayfalar(), std::string(POLITIKA), [&] { return "n" + std::to_string(++n); });
  auto bir = v.sun("/");
  auto iki = v.sun("/index.html");
  ASSERT_TRUE(bir && iki);
  EXPECT_THAT(bir->govde, ::testing::HasSubstr("<style nonce=\"n1\">"));
  EXPECT_THAT(iki->govde, ::testing::HasSubstr("<style nonce=\"n2\">"));
  EXPECT_EQ(bir->govde.find("__STIL_NONCE__"), std::string::npos);
  auto ozet = sha256_kaynagi(test::OLAGAN_BETIK);
  EXPECT_EQ(*bir->politika, "default-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-n1'; img-src 'self' data:; "
                            "script-src 'self' " + ozet);
  EXPECT_EQ(ozet.size(), 53u);

  // The real nonces: unpredictable, so two serves differ.
  VarlikSunucusu g(s.sayfalar(), std::string(POLITIKA));
  EXPECT_NE(g.sun("/")->politika, g.sun("/")->politika);
}

TEST(VarlikSunucusu, PencereEtiketiMetaOgesindeKacisliGelir) {
  auto s = DenemeSayfalari::olagan();
  VarlikSunucusu v(s.sayfalar(), std::string(POLITIKA));
  auto p = v.sun("/", "a\"<b>&");
  ASSERT_TRUE(p);
  EXPECT_THAT(p->govde, ::testing::HasSubstr("<meta name=\"masaustu-pencere\" content=\"a&quot;&lt;b&gt;&amp;\"></head>"));
  EXPECT_EQ(v.sun("/")->govde.find("masaustu-pencere"), std::string::npos);
}

// The browser titles its window and taskbar entry after the page: each window's own title, so that
// two entries can be told apart.
TEST(VarlikSunucusu, SayfaBasligiPencereninBasligidir) {
  auto s = DenemeSayfalari::olagan();
  VarlikSunucusu v(s.sayfalar(), std::string(POLITIKA));
  auto p = v.sun("/", "cihaz-ekle", "Cihaz <Ekle> & ğ");
  ASSERT_TRUE(p);
  EXPECT_THAT(p->govde, ::testing::HasSubstr("<title>Cihaz &lt;Ekle&gt; &amp; ğ</title>"));
  EXPECT_THAT(p->govde, ::testing::Not(::testing::HasSubstr("<title>Ravez Oduvavi</title>")));
  EXPECT_THAT(v.sun("/")->govde, ::testing::HasSubstr("<title>Ravez Oduvavi</title>"));
}

TEST(Politika, YonergeyeKaynakEklenirEksikYonergeDefaultSrcdenBaslar) {
  EXPECT_EQ(politika_ekle("default-src 'self'; img-src data:", "img-src", "x"), "default-src 'self'; img-src data: x");
  EXPECT_EQ(politika_ekle("default-src 'self' a", "script-src", "h"), "default-src 'self' a; script-src 'self' a h");
  EXPECT_EQ(politika_ekle("img-src data:;", "script-src", "h"), "img-src data:; script-src h");
}

TEST(Brotli, BozukVeBoyuTutmayanAkisReddedilir) {
  auto s = brotli_sikistir("merhaba dünya");
  std::span<const std::uint8_t> v{reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  EXPECT_EQ(brotli_ac(v, 14).value(), "merhaba dünya");
  EXPECT_FALSE(brotli_ac(v, 13));
  EXPECT_FALSE(brotli_ac(v, 15));
  std::string bozuk = "\xff\xff\xff";
  EXPECT_FALSE(brotli_ac({reinterpret_cast<const std::uint8_t*>(bozuk.data()), bozuk.size()}, 3));
}

}  // namespace
}  // namespace masaustu
