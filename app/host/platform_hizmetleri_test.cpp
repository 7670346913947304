/*
 * Tests how the machine folder is chosen, where the tools are found, and that a link at the
 * machine's place inside the data folder is not followed. girdiler snapshots a tree without
 * following links. The link test compares that snapshot before and after driver steps run through
 * services built by makine_hizmetleri_kur.
 */
#include "app/host/platform_hizmetleri.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/host/platform.hpp"
#include "ekran-win/sanal.hpp"
#include "ekran-win/test/kayitli.hpp"
#include "ekran-win/test/sanal_makine.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/test/arac_klasoru.hpp"

using namespace app;
namespace fs = std::filesystem;

TEST(PlatformHizmetleri, SanalMakineKlasoru) {
  struct Durum { std::optional<std::string> degisken; std::optional<fs::path> veri; std::optional<fs::path> yol; };
  // Each row gives the variable, the data folder and the expected folder. The empty variable falls
  // back just like the unset one.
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
  EXPECT_EQ(araclar, fs::read_symlink("/proc/self/exe").parent_path() / "araclar");
  // This holds only when the build has placed the tools in "araclar" next to the test binary.
  EXPECT_TRUE(fs::exists(araclar / "schtasks")) << "the build puts the tools there";
}

namespace {

// Every entry below `kok` with what it holds (a link as where it leads), none followed.
std::map<std::string, std::string> girdiler(const fs::path& kok) {
  std::map<std::string, std::string> r;
  // The iterator does not enter directory links by default, so a link shows up as its own target
  // text. Files show their contents, so any overwrite changes the map; unreadable files show "?"
  // and folders "/".
  for (auto& g : fs::recursive_directory_iterator(kok)) {
    auto ad = fs::relative(g.path(), kok).string();
    if (g.is_symlink()) r[ad] = "-> " + fs::read_symlink(g.path()).string();
    else r[ad] = g.is_regular_file() ? ortak::dosya_oku(g.path()).value_or("?") : "/";
  }
  return r;
}

}  // namespace

// A link in place of the machine's folder inside the data folder leads nothing written or removed
// where it points: neither installing nor removing the driver, nor a session's settings file.
TEST(PlatformHizmetleri, VeridekiMakineBaglantisiIzlenmez) {
  ortak::test::GeciciKlasor k;
  auto vdd = ekranwin::test::vdd_klasoru_yaz(k.yol());
  auto hedef = k.yol() / "hedef";
  {
    // A driver installed behind the link, its files as their owner left them.
    ortak::SahteSaat saat;
    // These first services sit directly on hedef with the default Izlenir, so the driver really is
    // installed there. Its files are then overwritten with "eski", so that any later write shows
    // in the snapshot.
    PlatformHizmetleri h(hedef, sistem::test::arac_klasoru(), saat);
    ASSERT_TRUE(ekranwin::surucu_kur(h.hizmetler(), vdd));
    for (auto ad : {"MttVDD.inf", "MttVDD.dll", "mttvdd.cat", "vdd_settings.xml"})
      ASSERT_TRUE(ortak::atomik_yaz(h.hizmetler().ortam.yerel_yol(ekranwin::SURUCU_KLASORU) / ad, "eski"));
  }
  auto veri = k.yol() / "veri";
  ASSERT_TRUE(veri_klasorunu_olustur(veri));
  // The link takes the exact path makine_hizmetleri_kur derives from the data folder, so it is
  // opened with Izlenmez.
  fs::create_directory_symlink(hedef, veri / "makine");
  auto once = girdiler(hedef);

  // With no variable set, the machine folder comes from the data folder.
  ekranwin::test::SabitOrtam ortam;
  ortak::SahteSaat saat;
  auto h = makine_hizmetleri_kur(ortam, veri, saat);
  ASSERT_TRUE(h);
  struct Adim {
    const char* ad;
    std::function<ortak::Sonuc<>()> yap;
  } adimlar[] = {
      {"--kur", [&] { return ekranwin::surucu_kur(h->hizmetler(), vdd); }},
      {"a session's settings", [&] { return ekranwin::vdd_ayarlari_yaz(h->hizmetler(), 800, 600, 30); }},
      {"--kaldir", [&] { return ekranwin::surucu_kaldir(h->hizmetler()); }},
  };
  // Each step must fail and leave the target tree unchanged. Only the install step's error text is
  // pinned.
  for (auto& a : adimlar) {
    auto r = a.yap();
    EXPECT_FALSE(r) << a.ad;
    EXPECT_EQ(girdiler(hedef), once) << a.ad;
    if (!r && a.ad == std::string_view("--kur")) {
      EXPECT_EQ(r.error().mesaj, "makine klasörü açılamadı: Not a directory");
    }
  }
}
