// Desktop notifications on a private session bus (Debian's dbus-daemon), against the notification
// service of the desktop side written with Python's D-Bus bindings (test/test_masasi.py).
#include "masaustu/bildirim.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "masaustu/test/ozel_veri_yolu.hpp"
#include "masaustu/test/test_masasi.hpp"

namespace masaustu {
namespace {

// A notification reaches the desktop's service whole and urgent, its text shown as it is; without
// a service, or without a bus, the sender hears so at once instead of waiting out its time.
TEST(Bildirim, MasaustununServisineGiderYoksaHemenSoyler) {
  struct Durum {
    const char* ad;
    bool yol_var, servis_var;
  } durumlar[] = {
      {"servis var", true, true},
      {"servis yok", true, false},
      {"veri yolu yok", false, false},
  };
  const Bildirim b{"Ravez Oduvavi başlatılamadı", "köprü açılamadı: <127.0.0.1:1> & gerisi"};
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    std::optional<test::OzelVeriYolu> yol;
    std::optional<test::TestMasasi> masa;
    std::string adres = "unix:path=/yok/bus";
    if (d.yol_var) adres = yol.emplace().adres();
    if (d.servis_var) masa.emplace(adres);
    auto bas = std::chrono::steady_clock::now();
    auto r = bildirim_gonder(b, adres, std::chrono::seconds(30));
    EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::seconds(5));
    ASSERT_EQ(r.has_value(), d.servis_var) << (r ? "" : r.error().mesaj);
    if (!d.servis_var) {
      EXPECT_TRUE(r.error().mesaj.starts_with("bildirim gönderilemedi")) << r.error().mesaj;
      continue;
    }
    auto g = masa->bildirim();
    ASSERT_FALSE(g.is_null());
    EXPECT_EQ(g["uygulama"], "Ravez Oduvavi");
    EXPECT_EQ(g["baslik"], "Ravez Oduvavi başlatılamadı");
    EXPECT_EQ(g["metin"], "köprü açılamadı: &lt;127.0.0.1:1&gt; &amp; gerisi");
    EXPECT_EQ(g["ipuclari"], nlohmann::json({{"urgency", 2}}));
    EXPECT_EQ(g["sure"], 0) << "stays until dismissed";
  }
}

}  // namespace
}  // namespace masaustu
