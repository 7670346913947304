// The test X server's start: a test may skip where Xvfb is not installed, never where it is.
#include "ekran-win/test/xvfb.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ortak/test/gecici_klasor.hpp"
#include "ortak/test/ortam_degiskeni.hpp"

namespace fs = std::filesystem;

TEST(Xvfb, KuruluAmaBaslamayanSunucuSinamayiBozar) {
  ortak::test::GeciciKlasor k;
  {
    // Not installed: an error to skip on, and nothing more.
    auto bos = k.yol() / "bos";
    fs::create_directories(bos);
    ortak::test::OrtamDegiskeni yol("PATH", bos.string());
    auto x = ekranwin::test::Xvfb::baslat(64, 64);
    ASSERT_FALSE(x);
    EXPECT_EQ(x.error().mesaj, "Xvfb kurulu değil (xvfb paketi)");
  }
  // Installed, and ending at once: the running test fails, whatever it does with the error.
  auto bozuk = k.yol() / "bozuk";
  fs::create_directories(bozuk);
  fs::create_symlink("/bin/false", bozuk / "Xvfb");
  ortak::test::OrtamDegiskeni yol("PATH", bozuk.string());
  EXPECT_FATAL_FAILURE((void)ekranwin::test::Xvfb::baslat(64, 64), "Xvfb kurulu ama başlamadı: Xvfb başlamadı");
}
