/*
 * Tests how the virtual machine folder is chosen from RAVEZ_SANAL_MAKINE and the data folder, and
 * that the tools folder is found beside the running executable.
 */
#include "app/platform_hizmetleri.hpp"

#include <gtest/gtest.h>

#include "ekran-win/test/kayitli.hpp"

using namespace app;
namespace fs = std::filesystem;

TEST(PlatformHizmetleri, SanalMakineKlasoru) {
  struct Durum { std::optional<std::string> degisken; std::optional<fs::path> veri; std::optional<fs::path> yol; };
  // A set variable wins as it stands. An unset or empty one falls back to "makine" under the data
  // folder, and with neither there is no folder.
  for (auto& c : std::vector<Durum>{
           {"/m", "/v", "/m"},
           {std::nullopt, "/v", "/v/makine"},
           {"", "/v", "/v/makine"},
           {std::nullopt, std::nullopt, std::nullopt},
       }) {
    ekranwin::test::SabitOrtam ortam;
    if (c.degisken) ortam.degiskenler["RAVEZ_SANAL_MAKINE"] = *c.degisken;
    EXPECT_EQ(sanal_makine_klasoru(ortam, c.veri), c.yol) << c.degisken.value_or("-");
  }
}

TEST(PlatformHizmetleri, AraclarCalistirilabilirinYaninda) {
  auto araclar = arac_klasoru();
  // /proc/self/exe resolves to this test binary, so the tools are expected in its own folder.
  EXPECT_EQ(araclar, fs::read_symlink("/proc/self/exe").parent_path() / "araclar");
  EXPECT_TRUE(fs::exists(araclar / "schtasks")) << "the build puts the tools there";
}
