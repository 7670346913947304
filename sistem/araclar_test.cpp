// The stand-in tools as the program meets them: separate executables run by absolute path.
#include "sistem/araclar.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "ortak/dosya.hpp"
#include "ortak/metin.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "ortak/utf8.hpp"
#include "sistem/calistirici.hpp"
#include "sistem/test/arac_klasoru.hpp"

using namespace sistem;
namespace fs = std::filesystem;

namespace {

// Writes each UTF-16 unit low byte first after a byte-order mark: 'A' (0x0041) becomes 0x41 then
// 0x00.
std::string utf16le_bom(std::string_view s) {
  std::string r{"\xFF\xFE"};
  for (char16_t c : ortak::utf16_yaz(s)) r += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return r;
}

// With the default settings the task is enabled, so a query answers "Ready"; the "  <Triggers/>"
// text is where the elevated test inserts its Principals block.
std::string tanim(std::string_view komut, std::string_view ayarlar = "<Priority>5</Priority>") {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Task version=\"1.2\">\n  <Triggers/>\n  <Settings>\n    {}\n"
      "  </Settings>\n  <Actions Context=\"Kullanici\"><Exec><Command>{}</Command></Exec></Actions>\n</Task>",
      ayarlar, komut);
}

// Each test gets its own machine folder, and the tools run as separate processes from the test
// tool folder.
struct Araclar : ::testing::Test {
  ortak::test::GeciciKlasor klasor;
  SimuleMakine makine{klasor.yol() / "makine"};
  ProgramTablosu p = makine.programlar(test::arac_klasoru());
  SurecCalistirici c;

  // A start failure fails the expectation but still returns exit code -1 with empty outputs, so
  // the checks that follow fail instead of crashing.
  IslemSonucu calistir(const Program& program, std::vector<std::string> a) {
    auto r = c.calistir(program, a, true);
    EXPECT_TRUE(r) << r.error().mesaj;
    return r.value_or(IslemSonucu{-1, "", ""});
  }
  fs::path dosya(std::string_view ad, std::string_view icerik) {
    auto yol = klasor.yol() / ad;
    EXPECT_TRUE(ortak::atomik_yaz(yol, icerik));
    return yol;
  }
};

}  // namespace

TEST_F(Araclar, SchtasksBicimleri) {
  auto xml = dosya("tanim.xml", utf16le_bom(tanim("\"/bin/true\""))).string();
  auto kapali = dosya("kapali.xml", utf16le_bom(tanim("/bin/true", "<Enabled>false</Enabled>"))).string();
  // A UTF-16 document cut short after its first element name begins, which /Create must refuse as
  // malformed.
  auto bozuk = dosya("bozuk.xml", std::string("\xFF\xFE<\0T\0", 6)).string();
  const std::string ad = "Ravez Oduvavi Girişte";
  struct Durum { std::vector<std::string> a; int kod; std::string cikti; std::string hata; };
  // The cases run in order on one machine, each relying on the state the previous ones left: a
  // second /Create without /F fails, /Run is refused while the task is disabled, and /Delete needs
  // /F. The lower-case name query differs only in ASCII letters, so it finds the same task.
  for (auto& d : std::vector<Durum>{
           {{"/Query", "/TN", ad}, 1, "", "ERROR: The system cannot find the file specified.\n"},
           {{"/Create", "/TN", ad, "/XML", xml, "/F"}, 0,
            "SUCCESS: The scheduled task \"Ravez Oduvavi Girişte\" has successfully been created.\n", ""},
           {{"/Create", "/TN", ad, "/XML", xml}, 1, "", "ERROR: Cannot create a file when that file already exists.\n"},
           {{"/create", "/tn", ad, "/xml", bozuk, "/f"}, 1, "", "ERROR: The task XML is malformed.\n"},
           {{"/Create", "/TN", ad, "/XML", xml + ".yok", "/F"}, 1, "", "ERROR: The system cannot find the file specified.\n"},
           {{"/Query", "/TN", "ravez oduvavi GIRIşte"}, 0, "Ready", ""},
           {{"/Change", "/TN", ad, "/DISABLE"}, 0,
            "SUCCESS: The parameters of scheduled task \"Ravez Oduvavi Girişte\" have been changed.\n", ""},
           {{"/Query", "/TN", ad}, 0, "Disabled", ""},
           {{"/Query", "/TN", ad, "/XML"}, 0, "  <Settings>\r\n    <Enabled>false</Enabled>\r\n    <Priority>5</Priority>", ""},
           {{"/Run", "/TN", ad}, 1, "", "ERROR: The task has been disabled.\n"},
           {{"/Change", "/TN", ad, "/ENABLE"}, 0, "SUCCESS", ""},
           {{"/Query", "/TN", ad, "/XML", "ONE"}, 0, "<Enabled>true</Enabled>", ""},
           {{"/Create", "/TN", ad, "/XML", kapali, "/F"}, 0, "SUCCESS", ""},
           {{"/Query", "/TN", ad}, 0, "Disabled", ""},
           {{"/Delete", "/TN", ad}, 1, "", "ERROR: Invalid syntax. Type \"SCHTASKS /?\" for usage.\n"},
           {{"/Delete", "/TN", ad, "/F"}, 0, "SUCCESS: The scheduled task \"Ravez Oduvavi Girişte\" was successfully deleted.\n", ""},
           {{"/Delete", "/TN", ad, "/F"}, 1, "", "ERROR: The system cannot find the file specified.\n"},
           {{"/Query", "/TN"}, 1, "", "ERROR: Invalid syntax. Type \"SCHTASKS /?\" for usage.\n"},
           {{"/End", "/TN", ad}, 1, "", "ERROR: Invalid syntax. Type \"SCHTASKS /?\" for usage.\n"},
           {{"/Query", "/TN", ad, "/V"}, 1, "", "ERROR: Invalid argument/option - '/V'.\nType \"SCHTASKS /Query /?\" for usage.\n"},
       }) {
    auto r = calistir(p.schtasks, d.a);
    auto satir = fmt::format("{}", fmt::join(d.a, " "));
    EXPECT_EQ(r.cikis_kodu, d.kod) << satir;
    // Standard output is matched as a substring, so short texts such as "SUCCESS" or "Ready"
    // suffice and an empty one matches anything; error output must match exactly.
    EXPECT_NE(r.cikti.find(d.cikti), std::string::npos) << satir << "\n" << r.cikti;
    EXPECT_EQ(r.hata_cikti, d.hata) << satir;
  }
}

// The task's program runs on its own, not as the tool's child; a task with the highest rights hands
// it the mark of that elevation, another task does not (nor passes on a mark of its own caller's).
TEST_F(Araclar, SchtasksRunKomutuBaslatir) {
  auto isaret = klasor.yol() / "calisti";
  auto betik = klasor.yol() / "ravez & <deneme>.sh";
  ASSERT_TRUE(ortak::atomik_yaz(
      betik,
      fmt::format("#!/bin/sh\necho \"$# ${{{}-yok}}\" > '{}.gecici' && mv '{}.gecici' '{}'\n", GOREV_YETKISI,
                  isaret.string(), isaret.string(), isaret.string()),
      fs::perms(0755)));
  auto komut = fmt::format("\"{}\"", betik.string());
  // "&" is replaced first, or the "&" of a later "&lt;" would be escaped again into "&amp;lt;".
  for (auto [ne, ile] : {std::pair{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}})
    komut = ortak::hepsini_degistir(komut, ne, ile);
  auto yetkili = tanim(komut);
  // A zero-length replace inserts the Principals block with HighestAvailable just before the
  // triggers.
  yetkili.replace(yetkili.find("  <Triggers/>"), 0,
                  "  <Principals><Principal id=\"Kullanici\"><RunLevel>HighestAvailable</RunLevel></Principal></Principals>\n");
  // The leading "0" is $#, since the task's command has no arguments; only the elevated task sets
  // the variable, to its own name.
  for (auto [ad, xml, beklenen] : {std::tuple{"Ravez Oduvavi", yetkili, "0 Ravez Oduvavi\n"},
                                   std::tuple{"Sıradan", tanim(komut), "0 yok\n"}}) {
    // The mark is removed so that the wait below sees only this run's output.
    fs::remove(isaret);
    auto dosyasi = dosya("tanim.xml", utf16le_bom(xml)).string();
    ASSERT_EQ(calistir(p.schtasks, {"/Create", "/TN", ad, "/XML", dosyasi, "/F"}).cikis_kodu, 0);
    Program arac = p.schtasks;
    // The tool itself carries a caller's mark; the expected outputs show that it never reaches the
    // task's program.
    arac.ortam.emplace_back(GOREV_YETKISI, "arayanin");
    auto r = calistir(arac, {"/Run", "/TN", ad});
    EXPECT_EQ(r.cikis_kodu, 0);
    EXPECT_EQ(r.cikti, fmt::format("SUCCESS: Attempted to run the scheduled task \"{}\".\n", ad));
    for (int i = 0; i < 500 && !fs::exists(isaret); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ortak::dosya_oku(isaret).value_or("yok"), beklenen) << ad;
    EXPECT_EQ(makine.oku().value().gorev(ad)->calistirmalar, 1u) << ad;
  }
}

TEST_F(Araclar, PnputilBicimleri) {
  // Two packages, one of them in use by a device, so that deleting it without /uninstall is
  // refused.
  ASSERT_TRUE(makine.degistir([](MakineDurumu& d) -> ortak::Sonuc<> {
    d.paketler.push_back({"oem3.inf", "mttvdd.inf", "MikeTheTech", "Display adapters"});
    d.paketler.push_back({"oem9.inf", "other.inf", "Başka", "Display adapters"});
    d.aygitlar.push_back({.kimlik = "ROOT\\DISPLAY\\0000", .donanim_kimlikleri = {"Root\\MttVDD"}, .surucu = "oem3.inf"});
    return {};
  }));
  auto liste = calistir(p.pnputil, {"/enum-drivers"});
  EXPECT_EQ(liste.cikis_kodu, 0);
  EXPECT_TRUE(liste.cikti.starts_with("Microsoft PnP Utility\r\n\r\nPublished Name:     oem3.inf\r\n"
                                      "Original Name:      mttvdd.inf\r\nProvider Name:      MikeTheTech\r\n"))
      << liste.cikti;
  EXPECT_NE(liste.cikti.find("Published Name:     oem9.inf\r\nOriginal Name:      other.inf\r\n"), std::string::npos);

  struct Durum { std::vector<std::string> a; int kod; std::string cikti; };
  // The cases share state in order: oem3.inf is refused while in use, an upper-case name still
  // finds it and /uninstall detaches the device, oem9.inf has no device and goes directly, and
  // every malformed form exits 87.
  for (auto& d : std::vector<Durum>{
           {{"/delete-driver", "oem3.inf"}, 5, "One or more devices are presently installed using the specified INF."},
           {{"/delete-driver", "oem4.inf", "/uninstall", "/force"}, 2, "The system cannot find the file specified."},
           {{"/delete-driver", "OEM3.INF", "/uninstall", "/force"}, 0,
            "Driver package uninstalled.\r\nDriver package deleted successfully.\r\n"},
           {{"/delete-driver", "oem9.inf"}, 0, "Driver package deleted successfully.\r\n"},
           {{"/delete-driver"}, 87, "Usage:"},
           {{"/enum-drivers", "/x"}, 87, "Usage:"},
           {{}, 87, "Usage:"},
       }) {
    auto r = calistir(p.pnputil, d.a);
    auto satir = fmt::format("{}", fmt::join(d.a, " "));
    EXPECT_EQ(r.cikis_kodu, d.kod) << satir;
    EXPECT_NE(r.cikti.find(d.cikti), std::string::npos) << satir << "\n" << r.cikti;
  }
  // Both packages are gone, and the device survived with its driver cleared to empty.
  auto d = makine.oku();
  EXPECT_TRUE(d->paketler.empty());
  EXPECT_EQ(d->aygitlar.back().surucu, "");
  EXPECT_EQ(calistir(p.pnputil, {"/enum-drivers"}).cikti, "Microsoft PnP Utility\r\n\r\n");
}

TEST_F(Araclar, MakinesizCalismaz) {
  // A variable set to an empty value counts as unset.
  auto r = calistir({p.schtasks.yol, {{SimuleMakine::ORTAM_DEGISKENI, ""}}}, {"/Query", "/TN", "x"});
  EXPECT_EQ(r.cikis_kodu, 1);
  EXPECT_NE(r.hata_cikti.find("RAVEZ_SANAL_MAKINE tanımlı değil"), std::string::npos);
}
