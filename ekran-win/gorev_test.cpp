/*
 * Tests the scheduled-task code against a simulated machine. They check the task XML text for the
 * administrator and logon tasks, its escaping, and the UTF-16LE bytes written to disk. They also
 * check how a schtasks query is read for the task's Enabled flag. The rest installs, switches,
 * queries and deletes tasks through schtasks. `m.kayit` collects each command line run in order,
 * and `m.durum().gorevler` holds what the scheduler ends up with. Canned replies in
 * `m.calistirici.yanitlar` are keyed by command-line prefix and make chosen commands fail.
 */
#include "ekran-win/gorev.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "ekran-win/test/sanal_makine.hpp"
#include "ortak/dosya.hpp"
#include "ortak/utf8.hpp"

using namespace ekranwin;
using namespace ekranwin::test;
namespace fs = std::filesystem;

namespace {

// The exact text expected for the administrator task, with empty triggers. The user and the
// command hold `&`, `<` and `>`, so the expected text shows each of them escaped. The raw string
// ends at `</Task>` with no line feed, and the byte test further down depends on that.
const std::string YONETICI_TANIMI = R"xml(<?xml version="1.0" encoding="UTF-16"?>
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <RegistrationInfo>
    <Description>Ravez Oduvavi'i yönetici olarak başlatır (sanal ekran için)</Description>
    <SecurityDescriptor>D:(A;;FA;;;BA)(A;;FA;;;SY)(A;;GRGX;;;AU)</SecurityDescriptor>
  </RegistrationInfo>
  <Triggers/>
  <Principals><Principal id="Kullanici"><UserId>EV\ali &amp; veli</UserId><LogonType>InteractiveToken</LogonType><RunLevel>HighestAvailable</RunLevel></Principal></Principals>
  <Settings>
    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>
    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>
    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>
    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>
    <Priority>5</Priority>
    <StartWhenAvailable>false</StartWhenAvailable>
    <AllowHardTerminate>true</AllowHardTerminate>
  </Settings>
  <Actions Context="Kullanici"><Exec><Command>"C:\Program Files\Ravez &lt;deneme&gt;\ravez.exe"</Command></Exec></Actions>
</Task>)xml";

// The logon task differs only in its triggers.
std::string giris_tanimi() {
  // The logon task is the administrator text with only its empty trigger element swapped out.
  auto t = YONETICI_TANIMI;
  // 11 is the length of "<Triggers/>", so exactly that element is replaced.
  t.replace(t.find("<Triggers/>"), 11,
            "<Triggers><LogonTrigger><Enabled>true</Enabled><UserId>EV\\ali &amp; veli</UserId></LogonTrigger></Triggers>");
  return t;
}
const std::string GIRIS_TANIMI = giris_tanimi();

// The raw user identity, domain and name joined by a backslash. Its `&` must appear as `&amp;` in
// both `UserId` elements.
const std::string KULLANICI = "EV\\ali & veli";
// A path with a space and angle brackets: the definition wraps it in quotes and escapes the
// brackets.
const std::string YOL = "C:\\Program Files\\Ravez <deneme>\\ravez.exe";

// Each test gets a fresh simulated machine, so recorded commands and scheduler state do not carry
// over between tests.
struct Gorevler : ::testing::Test {
  SanalMakine m;
  // The install writes its definition here, in the machine's temporary directory. The expected
  // `/XML` arguments name this same path for both tasks.
  fs::path tanim_dosyasi() { return m.ortam.gecici / "zorir-edove-4242.xml"; }
  // Looks up a task by name in the simulated scheduler and returns a copy, or nothing when no task
  // has that name.
  std::optional<sistem::SimGorev> gorev(std::string_view ad) {
    for (auto& g : m.durum().gorevler)
      if (g.ad == ad) return g;
    return std::nullopt;
  }
};

}  // namespace

// The flag picks the task: false gives the administrator task with no trigger, true gives the
// logon task.
TEST(GorevTanimi, IkiGorevinMetni) {
  EXPECT_EQ(gorev_tanimi(false, KULLANICI, YOL), YONETICI_TANIMI);
  EXPECT_EQ(gorev_tanimi(true, KULLANICI, YOL), GIRIS_TANIMI);
}

TEST(GorevTanimi, KacisKurallari) {
  // Only `&`, `<` and `>` are escaped; double quotes and apostrophes pass unchanged. An entity
  // already in the input is escaped again, so "&amp;" becomes "&amp;amp;".
  EXPECT_EQ(xml_kacis("a&b<c>d\"e'f&amp;"), "a&amp;b&lt;c&gt;d\"e'f&amp;amp;");
  auto t = gorev_tanimi(true, "A&B", "C:\\x\"y'z.exe");
  EXPECT_NE(t.find("<UserId>A&amp;B</UserId><LogonType>"), std::string::npos);
  EXPECT_NE(t.find("<LogonTrigger><Enabled>true</Enabled><UserId>A&amp;B</UserId></LogonTrigger>"), std::string::npos);
  // The quote inside the path stays raw within the quotes that wrap the command.
  EXPECT_NE(t.find("<Command>\"C:\\x\"y'z.exe\"</Command>"), std::string::npos);
}

TEST(GorevTanimi, DosyaBaytlari) {
  // Expects 10 bytes: a two-byte mark, then two bytes for each of the four characters.
  auto b = utf16le_bom("<?ş\n");
  EXPECT_EQ(b, std::string("\xFF\xFE<\0?\0\x5F\x01\n\0", 10));
  auto dosya = utf16le_bom(GIRIS_TANIMI);
  // The file size is two bytes of mark plus two bytes per UTF-16 unit of the text.
  ASSERT_EQ(dosya.size(), 2 + 2 * ortak::utf16_yaz(GIRIS_TANIMI).size());
  // no line feed after "</Task>"
  EXPECT_EQ(dosya.substr(dosya.size() - 4), std::string("k\0>\0", 4));
}

// Only a lowercase "false" in the Settings section disables the task, even when that section is
// never closed or the bytes are not valid UTF-8. An Enabled under a trigger, after Settings, or in
// a second Settings section does not count. Any output with no such value, including empty output,
// reads as enabled.
TEST(GorevSorgusu, GirisGorevininDurumu) {
  struct Durum { std::string cikti; bool etkin; const char* neden; };
  for (auto& d : std::vector<Durum>{
           {"<Task><Settings><Enabled>true</Enabled></Settings></Task>", true, "açık"},
           {"<Task><Settings>\r\n    <Enabled>false</Enabled>\r\n  </Settings></Task>", false, "kapalı"},
           {"<Task><Triggers><LogonTrigger><Enabled>false</Enabled></LogonTrigger></Triggers><Settings>"
            "<Priority>5</Priority></Settings></Task>",
            true, "yalnızca tetikleyici kapalı"},
           {"<Task><Settings><Priority>5</Priority></Settings><Actions><Enabled>false</Enabled></Actions></Task>", true,
            "ayarlardan sonra"},
           {"<Task><Triggers/></Task>", true, "ayar bölümü yok"},
           {"", true, "boş çıktı"},
           {"\xFF\xFE<Settings>\xC3<Enabled>false</Enabled>\x80</Settings>", false, "bozuk UTF-8"},
           {"<Settings><Priority/><Settings><Enabled>false</Enabled></Settings>", true, "ikinci ayar bölümünde"},
           {"<Settings><Enabled>false</Enabled>", false, "kapanmayan bölüm"},
           {"<Settings><Enabled>False</Enabled></Settings>", true, "büyük harf sayılmaz"},
       })
    EXPECT_EQ(sorguda_etkin(d.cikti), d.etkin) << d.neden;
}

// USERDOMAIN and USERNAME build the identity "EV\" plus the name. Both Create commands pass the
// same file path, and `/F` overwrites a task that already exists.
TEST_F(Gorevler, KurulumIkiGoreviYazar) {
  m.ortam.degiskenler = {{"USERDOMAIN", "EV"}, {"USERNAME", "ali & veli"}};
  ASSERT_TRUE(gorevleri_kur(m.h, YOL, true));
  auto dosya = tanim_dosyasi().string();
  EXPECT_EQ(m.kayit, (Kayit{
                         "schtasks /Create /TN Ravez Oduvavi /XML " + dosya + " /F (pencere yok)",
                         "schtasks /Create /TN Ravez Oduvavi Girişte /XML " + dosya + " /F (pencere yok)",
                     }));
  // The definition file is removed once both tasks are created.
  EXPECT_FALSE(fs::exists(tanim_dosyasi()));
  auto y = gorev("Ravez Oduvavi");
  auto g = gorev("Ravez Oduvavi Girişte");
  ASSERT_TRUE(y && g);
  // what the scheduler received, decoded from the UTF-16 file
  EXPECT_EQ(y->tanim, YONETICI_TANIMI);
  EXPECT_EQ(g->tanim, GIRIS_TANIMI);
  EXPECT_TRUE(yonetici_gorevi_var_mi(m.h));
  EXPECT_TRUE(giris_gorevi_etkin_mi(m.h));
}

// A missing variable leaves its part empty, and the backslash is still there; with neither
// variable set the identity is just "\".
TEST_F(Gorevler, KullaniciKimligi) {
  struct Durum { std::map<std::string, std::string> ortam; std::string kimlik; };
  for (auto& d : std::vector<Durum>{
           {{{"USERNAME", "ali"}}, "\\ali"},
           {{{"USERDOMAIN", "EV"}}, "EV\\"},
           {{}, "\\"},
       }) {
    m.ortam.degiskenler = d.ortam;
    ASSERT_TRUE(gorevleri_kur(m.h, "/x", true));
    EXPECT_NE(gorev("Ravez Oduvavi")->tanim.find("<UserId>" + d.kimlik + "</UserId><LogonType>"), std::string::npos)
        << d.kimlik;
  }
}

// With logon start off, the logon task is still created and then disabled, which makes a third
// command.
TEST_F(Gorevler, GiristeKapaliIseGirisGoreviKapatilir) {
  ASSERT_TRUE(gorevleri_kur(m.h, YOL, false));
  ASSERT_EQ(m.kayit.size(), 3u);
  EXPECT_EQ(m.kayit[2], "schtasks /Change /TN Ravez Oduvavi Girişte /DISABLE (pencere yok)");
  EXPECT_FALSE(giris_gorevi_etkin_mi(m.h));
  ASSERT_TRUE(giris_gorevi_ayarla(m.h, true));
  EXPECT_TRUE(giris_gorevi_etkin_mi(m.h));

  // the switch's failure is the result
  m.calistirici.yanitlar["schtasks /Change"] = {1, "", "ERROR: Access is denied.\r\n"};
  auto r = gorevleri_kur(m.h, YOL, false);
  ASSERT_FALSE(r);
  // The error message is the command's first two words, a colon, and its error output with the
  // trailing CR LF removed.
  EXPECT_EQ(r.error().mesaj, "schtasks /Change: ERROR: Access is denied.");
}

// The prefix matches only the administrator task's Create, so the logon task's Create is never
// reached.
TEST_F(Gorevler, IlkOlusturmaHatasiIkinciyeDokunmaz) {
  m.calistirici.yanitlar["schtasks /Create /TN Ravez Oduvavi /"] = {1, "", "  \tERROR: Access is denied.\r\n"};
  auto r = gorevleri_kur(m.h, YOL, true);
  ASSERT_FALSE(r);
  // Leading spaces and tabs are trimmed from the error output as well as trailing ones.
  EXPECT_EQ(r.error().mesaj, "schtasks /Create: ERROR: Access is denied.");
  EXPECT_EQ(m.kayit.size(), 1u);
  EXPECT_FALSE(fs::exists(tanim_dosyasi()));
  // The temporary file is removed on failure too, and the scheduler holds no task.
  EXPECT_TRUE(m.durum().gorevler.empty());
}

TEST_F(Gorevler, TanimDosyasiYeniVeYalnizcaSahibine) {
  // a stale file, and one that is a link to somebody else's file, are both replaced, never written through
  auto baska = m.klasor.yol() / "baskasinin";
  ASSERT_TRUE(ortak::atomik_yaz(baska, "dokunulmaz"));
  fs::create_symlink(baska, tanim_dosyasi());
  std::vector<std::string> gorulen;
  // Runs as each command starts. `lstat` looks at the path itself, so a symlink would show as
  // "başka" instead of being followed.
  m.calistirici.gozlem = [&](const std::string& satir) {
    if (!satir.starts_with("schtasks /Create")) return;
    struct stat st{};
    ASSERT_EQ(::lstat(tanim_dosyasi().c_str(), &st), 0);
    gorulen.push_back(fmt::format("{} {:o}", S_ISREG(st.st_mode) ? "dosya" : "başka", st.st_mode & 0777));
  };
  ASSERT_TRUE(gorevleri_kur(m.h, YOL, true));
  // Before each Create the path is a fresh regular file with mode 600 that only its owner can read
  // and write.
  EXPECT_EQ(gorulen, (std::vector<std::string>{"dosya 600", "dosya 600"}));
  EXPECT_EQ(*ortak::dosya_oku(baska), "dokunulmaz");
  EXPECT_FALSE(fs::exists(fs::symlink_status(tanim_dosyasi())));
}

// The temporary directory does not exist, so writing the definition fails with the system's error
// text.
TEST_F(Gorevler, TanimDosyasiYazilamazsaSchtasksCalismaz) {
  m.ortam.gecici = m.klasor.yol() / "yok";
  auto r = gorevleri_kur(m.h, YOL, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "No such file or directory");
  // No schtasks command runs when the definition cannot be written.
  EXPECT_TRUE(m.kayit.empty());
}

// EXPECT_EXIT runs the lambda in a separate process, so the lowered file-size limit never reaches
// the test runner.
TEST_F(Gorevler, YarimKalanTanimDosyasiSilinir) {
  // The file size limit stops the write part-way, in a child process so the limit stays there.
  auto sinirli_kur = [&] {
    // Ignoring SIGXFSZ makes an over-limit write fail with EFBIG ("File too large") instead of
    // killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // 100 bytes is less than the UTF-16 definition, so the write stops part-way.
    const rlimit sinir{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &sinir);
    auto r = gorevleri_kur(m.h, YOL, true);
    const bool kaldi = fs::exists(fs::symlink_status(tanim_dosyasi()));
    // The outcome goes to standard error as "result|file state|command count", which the matcher
    // on the parent side reads.
    std::fprintf(stderr, "%s|%s|%zu\n", r ? "kuruldu" : r.error().mesaj.c_str(), kaldi ? "dosya kaldı" : "dosya yok",
                 m.kayit.size());
    // `_Exit` leaves without running destructors or atexit handlers that belong to the parent's
    // state.
    std::_Exit(0);
  };
  // Expects the write error, no file left behind, and no schtasks run.
  EXPECT_EXIT(sinirli_kur(), ::testing::ExitedWithCode(0), "File too large\\|dosya yok\\|0");
}

TEST_F(Gorevler, SorgularVeSilme) {
  // nothing there yet: both queries say no, and deleting is quiet
  EXPECT_FALSE(yonetici_gorevi_var_mi(m.h));
  EXPECT_FALSE(giris_gorevi_etkin_mi(m.h));
  gorevleri_sil(m.h);
  auto r = yonetici_gorevini_calistir(m.h);
  ASSERT_FALSE(r);
  // Running a task that does not exist gives the scheduler's own error text behind the "schtasks
  // /Run" prefix.
  EXPECT_EQ(r.error().mesaj, "schtasks /Run: ERROR: The system cannot find the file specified.");

  ASSERT_TRUE(gorevleri_kur(m.h, "/bin/true", true));
  m.kayit.clear();
  // Delete is tried for both tasks, administrator first, each with `/F`.
  gorevleri_sil(m.h);
  EXPECT_EQ(m.kayit, (Kayit{"schtasks /Delete /TN Ravez Oduvavi /F (pencere yok)",
                            "schtasks /Delete /TN Ravez Oduvavi Girişte /F (pencere yok)"}));
  EXPECT_TRUE(m.durum().gorevler.empty());
}

TEST_F(Gorevler, SchtasksBaslatilamazsa) {
  // A schtasks path that does not exist, so the command cannot even start.
  m.h.programlar.schtasks.yol = m.klasor.yol() / "olmayan" / "schtasks";
  auto r = giris_gorevi_ayarla(m.h, true);
  ASSERT_FALSE(r);
  // The error is the start failure's system text, with no command prefix.
  EXPECT_EQ(r.error().mesaj, "No such file or directory");
  // Both queries answer false when schtasks cannot run, and report no error.
  EXPECT_FALSE(yonetici_gorevi_var_mi(m.h));
  EXPECT_FALSE(giris_gorevi_etkin_mi(m.h));
}
