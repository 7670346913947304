/*
 * Checks arguman against a table of argument objects. Each row is read once as a required bool
 * under acikMi and once as an optional string under acik. For each read, the row gives either the
 * value expected or the failure expected.
 */
#include "masaustu/arguman.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace masaustu;

namespace {

Cagri cagri(std::string_view args) {
  auto d = ortak::json::ayristir(args);
  EXPECT_TRUE(d) << args;
  // Text that fails to parse still gives a call, with a default value, so such a row fails only
  // through the check above; the reply does nothing.
  return Cagri{"profil", d ? *d : ortak::json::Deger{}, "ayarlar", Yanit([](auto) {})};
}

}  // namespace

TEST(Arguman, ZorunluVeSecmeliAnahtarlar) {
  struct Durum {
    std::string_view args;
    std::optional<bool> zorunlu;          // arguman<bool>("acikMi"); none: refused
    std::optional<std::string> zorunlu_hata;
    std::optional<std::optional<std::string>> secmeli;  // arguman<optional<string>>("acik")
  };
  const std::vector<Durum> durumlar = {
      {R"({"acikMi": true, "acik": "ab"})", true, {}, std::optional<std::string>("ab")},
      {R"({"acikMi": false, "acik": null})", false, {}, std::optional<std::string>()},
      // A missing key is null for an optional argument and missing for any other.
      {R"({})", {}, "profil komutunun acikMi argümanı geçersiz: eksik", std::optional<std::string>()},
      {R"({"acikMi": "evet", "acik": 5})", {},
       "profil komutunun acikMi argümanı geçersiz: invalid type: string \"evet\", expected a boolean", {}},
      {R"({"acikMi": null})", {}, "profil komutunun acikMi argümanı geçersiz: invalid type: null, expected a boolean",
       std::optional<std::string>()},
      // A key given twice is refused, whatever the two values.
      {R"({"acikMi": true, "acikMi": true, "acik": "a", "acik": "a"})", {},
       "profil komutunun acikMi argümanı geçersiz: duplicate field `acikMi`", {}},
      // Names are compared exactly.
      {R"({"acikmi": true, "Acik": "x"})", {}, "profil komutunun acikMi argümanı geçersiz: eksik",
       std::optional<std::string>()},
  };
  for (auto& d : durumlar) {
    // Names the row's JSON in any failing assertion.
    SCOPED_TRACE(d.args);
    auto c = cagri(d.args);
    auto z = arguman<bool>(c, "acikMi");
    // A row with no value expects the read to fail; the message is compared only when the row
    // gives one.
    if (d.zorunlu) {
      ASSERT_TRUE(z) << z.error().mesaj;
      EXPECT_EQ(*z, *d.zorunlu);
    } else {
      ASSERT_FALSE(z);
      if (d.zorunlu_hata) {
        EXPECT_EQ(z.error().mesaj, *d.zorunlu_hata);
      }
    }
    auto s = arguman<std::optional<std::string>>(c, "acik");
    // For the optional key, the row holds no error text, so only the message prefix, which names
    // the command and the key, is checked.
    if (d.secmeli) {
      ASSERT_TRUE(s) << s.error().mesaj;
      EXPECT_EQ(*s, *d.secmeli);
    } else {
      ASSERT_FALSE(s);
      EXPECT_TRUE(s.error().mesaj.starts_with("profil komutunun acik argümanı geçersiz: ")) << s.error().mesaj;
    }
  }
}
