/*
 * Checks how the autostart entry chooses its folder, goes through a full on and off cycle, quotes
 * the Exec value and reports its errors. The cycle test works inside a temporary folder and checks
 * the exact file text and the created folder's mode. The error tests cover both a missing folder
 * and a folder path that is really a regular file.
 */
#include "sistem/oturum_acilisi.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace sistem;
namespace fs = std::filesystem;

TEST(OturumAcilisi, KlasorXdgKurallarinaGore) {
  using O = std::optional<std::string_view>;
  struct Durum { O xdg, home; std::optional<fs::path> klasor; };
  // An empty or relative XDG value falls back to HOME, and a relative HOME gives no folder at all.
  for (auto& d : std::vector<Durum>{
           {"/x/cfg", "/home/a", fs::path("/x/cfg/autostart")},
           {std::nullopt, "/home/a", fs::path("/home/a/.config/autostart")},
           {"", "/home/a", fs::path("/home/a/.config/autostart")},
           {"goreli/cfg", "/home/a", fs::path("/home/a/.config/autostart")},
           {std::nullopt, std::nullopt, std::nullopt},
           {std::nullopt, "goreli", std::nullopt},
       })
    EXPECT_EQ(XdgOturumAcilisi::klasor_bul(d.xdg, d.home), d.klasor) << d.xdg.value_or("-") << " " << d.home.value_or("-");
}

TEST(OturumAcilisi, AcKapaVeDosyaBicimi) {
  ortak::test::GeciciKlasor gecici;
  auto k = gecici.yol();
  // The executable path contains a space, which the double quotes of the Exec value must keep
  // inside one argument.
  XdgOturumAcilisi giris(k / "autostart", "/opt/Ravez Oduvavi/ravez-oduvavi");
  EXPECT_EQ(giris.etkin_mi(), false);
  ASSERT_TRUE(giris.etkinlestir());
  EXPECT_EQ(giris.etkin_mi(), true);
  EXPECT_EQ(ortak::dosya_oku(k / "autostart" / "ravez-oduvavi.desktop"),
            "[Desktop Entry]\nType=Application\nName=Ravez Oduvavi\nExec=\"/opt/Ravez Oduvavi/ravez-oduvavi\"\n");
  struct stat st{};
  ASSERT_EQ(::stat((k / "autostart").c_str(), &st), 0);
  // Only the permission bits are compared, and the folder created by etkinlestir must be 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(giris.kapat());
  EXPECT_EQ(giris.etkin_mi(), false);
  // A second kapat succeeds because the file is already gone.
  EXPECT_TRUE(giris.kapat()) << "zaten kapalı";

  // An entry the desktop marked hidden is off.
  std::ofstream(k / "autostart" / "ravez-oduvavi.desktop") << "[Desktop Entry]\nHidden=true\n";
  // An entry marked hidden by the desktop reads as off even though its file exists.
  EXPECT_EQ(giris.etkin_mi(), false);
}

TEST(OturumAcilisi, ExecDegeriTirnaklanir) {
  EXPECT_EQ(masaustu_girdisi("/a/b\"c`d$e\\f%g\nh"),
            "[Desktop Entry]\nType=Application\nName=Ravez Oduvavi\n"
            "Exec=\"/a/b\\\\\"c\\\\`d\\\\$e\\\\\\\\f%%g\\nh\"\n");
}

TEST(OturumAcilisi, HatalarMetinleriyle) {
  XdgOturumAcilisi klasorsuz(std::nullopt, "/p");
  EXPECT_EQ(klasorsuz.etkin_mi().error().mesaj, "başlangıç klasörü bulunamadı");
  EXPECT_EQ(klasorsuz.etkinlestir().error().mesaj, "başlangıç klasörü bulunamadı");
  EXPECT_EQ(klasorsuz.kapat().error().mesaj, "başlangıç klasörü bulunamadı");

  // The autostart "folder" is a file: nothing can be written under it.
  ortak::test::GeciciKlasor gecici;
  auto k = gecici.yol();
  std::ofstream(k / "dosya") << "x";
  // Because the folder path is a regular file, no folder can be created there, and the error keeps
  // its cause after the prefix.
  XdgOturumAcilisi bozuk(k / "dosya", "/p");
  auto r = bozuk.etkinlestir();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().mesaj.starts_with("başlangıç kaydı yazılamadı: ")) << r.error().mesaj;
}
