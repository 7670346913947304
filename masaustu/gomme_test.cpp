/*
 * Checks three things: the inline-script scan, the table rows and hashes of the generated source,
 * and the table the build generated from the web pages. For that table it checks the file order,
 * the sizes that brotli_ac decodes to, the bundle hash, and that the page has no inline script.
 */
#include "masaustu/gomme.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "masaustu/sayfalar.hpp"
#include "masaustu/varliklar.hpp"

namespace masaustu {
namespace {

TEST(Gomme, SatirIciBetiklerBulunurKaynakliOlanlarSayilmaz) {
  EXPECT_THAT(satir_ici_betik_ozetleri(R"(<script type="module" crossorigin src="/a.js"></script><p>)"), ::testing::IsEmpty());
  // A space before '>' still counts as inline; only the tag with src=x is skipped, so two hashes
  // come back.
  EXPECT_THAT(satir_ici_betik_ozetleri("<script>alert(1)</script><script src=x></script><script >b</script>"),
              ::testing::ElementsAre(sha256_kaynagi("alert(1)"), sha256_kaynagi("b")));
}

TEST(Gomme, UretilenKaynakTabloyuVeOzetiTasir) {
  // The rows carry uncompressed sizes: "x" is 1 byte, and "<script>y</script>" is 8 + 1 + 9 = 18.
  auto k = gomulu_kaynak({{"/a.js", "x"}, {"/index.html", "<script>y</script>"}}, "/a.js");
  EXPECT_THAT(k, ::testing::HasSubstr("{\"/a.js\", d0, 1}"));
  EXPECT_THAT(k, ::testing::HasSubstr("{\"/index.html\", d1, 18}"));
  EXPECT_THAT(k, ::testing::HasSubstr(sha256_kaynagi("x")));
  EXPECT_THAT(k, ::testing::HasSubstr("{\"/index.html\", \"" + sha256_kaynagi("y") + "\"}"));
}

// The table the build made from web/: the three files in their order, each decoding to its size,
// the script's hash, and no inline script in the page.
TEST(GomuluSayfalar, DerlenenSayfalarTablodaDogruDurur) {
  auto& s = gomulu_sayfalar();
  ASSERT_EQ(s.dosyalar.size(), 3u);
  // The order is the one in which the build passes the paths to gomucu.
  EXPECT_EQ(s.dosyalar[0].yol, "/assets/index-FerHCupD.js");
  EXPECT_EQ(s.dosyalar[1].yol, "/index.html");
  EXPECT_EQ(s.dosyalar[2].yol, "/assets/index-C92ZCRqD.css");
  for (auto& d : s.dosyalar) {
    auto acik = brotli_ac(d.sikistirilmis, d.boyut);
    ASSERT_TRUE(acik) << d.yol;
    EXPECT_LT(d.sikistirilmis.size(), d.boyut) << d.yol;
    if (d.yol.ends_with(".js")) {
      EXPECT_EQ(sha256_kaynagi(*acik), s.betik_ozeti);
    }
    if (d.yol == "/index.html") {
      EXPECT_THAT(*acik, ::testing::HasSubstr("<style nonce=\"__STIL_NONCE__\">"));
      EXPECT_THAT(*acik, ::testing::HasSubstr("src=\"/assets/index-FerHCupD.js\""));
      EXPECT_THAT(*acik, ::testing::HasSubstr("href=\"/assets/index-C92ZCRqD.css\""));
      EXPECT_THAT(satir_ici_betik_ozetleri(*acik), ::testing::IsEmpty());
    }
  }
  // The "'sha256-…'" form is 8 characters of prefix, 44 of base64 for 32 bytes, and one closing
  // quote.
  EXPECT_EQ(s.betik_ozeti.size(), 53u);
  EXPECT_TRUE(s.satir_ici_betikler.empty());
}

}  // namespace
}  // namespace masaustu
