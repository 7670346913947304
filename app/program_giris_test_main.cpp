// The process entry of the built executable (its test build), run as a child process: the install
// modes on a simulated machine, the hand-off to a running copy and the hand-over to the elevated
// task. The program is installed (hard-linked) into a folder of the test's own, with the stand-in
// tools beside it and, where the case wants it, the driver's folder "vdd".
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/kabuk/tek_ornek.hpp"
#include "app/test/program_sureci.hpp"
#include "ekran-win/gorev.hpp"
#include "ekran-win/test/sanal_makine.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/bekle.hpp"
#include "ortak/test/bos_port.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/simule_makine.hpp"

namespace {

namespace ch = std::chrono;
namespace fs = std::filesystem;
using app::test::ProgramSureci;

// A folder of the test's own below the build: the installed program and its data folder.
struct Kurulum {
  fs::path kok;
  fs::path program;
  fs::path veri;

  explicit Kurulum(bool vdd = true) {
    static int sayac = 0;
    kok = fs::path(TEST_CIKTILARI) / "giris" / (std::to_string(::getpid()) + "-" + std::to_string(sayac++));
    fs::remove_all(kok);
    fs::create_directories(kok / "program");
    program = kok / "program" / "dovuv-avuzora-vuve";
    std::error_code ec;
    fs::create_hard_link(PROGRAM, program, ec);
    if (ec) fs::copy_file(PROGRAM, program);
    fs::create_directory_symlink(fs::path(PROGRAM).parent_path() / "araclar", kok / "program" / "araclar");
    if (vdd) ekranwin::test::vdd_klasoru_yaz(kok / "program");
    veri = kok / "veri";
    fs::create_directories(veri);
  }
  ~Kurulum() {
    for (auto pid : kopyalar()) ::kill(pid, SIGKILL);
    std::error_code ec;
    fs::remove_all(kok, ec);
  }

  sistem::MakineDurumu makine() const {
    return sistem::SimuleMakine(veri / "Dovuv Avuzora Vuve" / "makine").oku().value_or(sistem::MakineDurumu::yeni());
  }
  std::vector<std::string> gorevler() const {
    std::vector<std::string> r;
    for (auto& g : makine().gorevler) r.push_back(g.ad);
    return r;
  }
  bool surucu() const {
    for (auto& a : makine().aygitlar)
      for (auto& k : a.donanim_kimlikleri)
        if (k == "Root\\MttVDD") return true;
    return false;
  }
  // The running processes of this installed program: those seen in two scans 100 ms apart, since a
  // copy that forks to start a helper has a child with the same executable until that one execs.
  std::vector<pid_t> kopyalar() const {
    auto once = tara();
    std::this_thread::sleep_for(ch::milliseconds(100));
    std::vector<pid_t> r;
    for (auto pid : tara())
      if (std::ranges::find(once, pid) != once.end()) r.push_back(pid);
    return r;
  }
  std::vector<pid_t> tara() const {
    std::vector<pid_t> r;
    std::error_code ec;
    for (auto& e : fs::directory_iterator("/proc", ec)) {
      auto ad = e.path().filename().string();
      if (ad.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code ec2;
      auto exe = fs::read_symlink(e.path() / "exe", ec2);
      if (!ec2 && exe == program) r.push_back(std::stoi(ad));
    }
    return r;
  }
  ProgramSureci baslat(std::vector<std::string> argumanlar, std::map<std::string, std::string> ortam = {}) {
    return ProgramSureci(program, veri, std::move(ortam), std::move(argumanlar));
  }
};

constexpr auto UZUN = ch::seconds(60);

// Only the first argument is looked at, and only the exact switch. A copy of the program seems to
// run (a listener of the test's own): any other line hands it the request and ends at once, so an
// install mode is also seen to come before the hand-off.
TEST(ProgramGiris, KurulumKipleriArgumanTablosu) {
  struct Durum {
    std::vector<std::string> argumanlar;
    bool kurulum;  // else the request goes to the running copy
    bool gorevler_var, surucu_var;
  } durumlar[] = {
      {{}, false, false, false},
      {{"--kur"}, true, true, true},
      {{"--kaldir"}, true, false, false},
      {{"--KUR"}, false, false, false},
      {{"--kur=x"}, false, false, false},
      {{"x", "--kur"}, false, false, false},
      {{"--kur", "--cihaz-ekle"}, true, true, true},
  };
  for (auto& d : durumlar) {
    std::string ad;
    for (auto& a : d.argumanlar) ad += a + " ";
    Kurulum k;
    std::mutex kilit;
    std::vector<std::string> istekler;
    app::TekOrnekDinleyici::Ayar t;
    t.port = 0;
    auto kopya = app::TekOrnekDinleyici::baslat(
        [&](std::string_view e) {
          std::lock_guard g(kilit);
          istekler.emplace_back(e);
        },
        t);
    ASSERT_TRUE(kopya);
    auto p = k.baslat(d.argumanlar, {{"RAVEZ_DENEME_TEK_ORNEK_PORTU", std::to_string(kopya->port())}});
    EXPECT_EQ(p.bekle(UZUN), 0) << ad;
    EXPECT_EQ(p.hata_ciktisi(), "") << ad;
    EXPECT_FALSE(p.satir("", ch::milliseconds(0))) << ad << "no window, no other output";
    if (!d.kurulum)
      ortak::test::bekle([&] {
        std::lock_guard g(kilit);
        return !istekler.empty();
      });
    kopya.reset();
    EXPECT_EQ(istekler, d.kurulum ? std::vector<std::string>{} : std::vector<std::string>{"ayarlar"}) << ad;
    EXPECT_EQ(!k.gorevler().empty(), d.gorevler_var) << ad;
    EXPECT_EQ(k.surucu(), d.surucu_var) << ad;
  }
}

TEST(ProgramGiris, KurVeKaldirMakineyiDegistirir) {
  Kurulum k;
  auto kur = k.baslat({"--kur"});
  ASSERT_EQ(kur.bekle(UZUN), 0) << kur.hata_ciktisi();
  auto m = k.makine();
  ASSERT_EQ(k.gorevler(), (std::vector<std::string>{"Ravez Oduvavi", "Ravez Oduvavi Girişte"}));
  for (auto& g : m.gorevler) {
    EXPECT_TRUE(g.etkin) << g.ad;
    EXPECT_NE(g.tanim.find("<Command>\"" + k.program.string() + "\"</Command>"), std::string::npos) << g.tanim;
  }
  EXPECT_TRUE(k.surucu());
  // Again with the driver in place: only the tasks are made anew.
  auto aygitlar = m.aygitlar.size();
  ASSERT_EQ(k.baslat({"--kur"}).bekle(UZUN), 0);
  EXPECT_EQ(k.makine().aygitlar.size(), aygitlar);

  auto kaldir = k.baslat({"--kaldir"});
  EXPECT_EQ(kaldir.bekle(UZUN), 0) << kaldir.hata_ciktisi();
  EXPECT_TRUE(k.gorevler().empty());
  EXPECT_FALSE(k.surucu());
  // Nothing left to remove is no failure.
  EXPECT_EQ(k.baslat({"--kaldir"}).bekle(UZUN), 0);
}

// Without the driver's folder `--kur` fails with one line and creates no task.
TEST(ProgramGiris, KurHatasiTekSatirVeKodBir) {
  Kurulum k(false);
  auto p = k.baslat({"--kur", "--cihaz-ekle"});
  EXPECT_EQ(p.bekle(UZUN), 1);
  EXPECT_EQ(p.hata_ciktisi(), "--kur: MttVDD.inf kopyalanamadı: No such file or directory\n");
  EXPECT_TRUE(k.gorevler().empty());
  EXPECT_FALSE(k.surucu());
}

// A second start hands its request to the running copy and ends with 0; the first opens that window.
TEST(ProgramGiris, IkinciBaslangicIstegiIletir) {
  struct Durum {
    std::vector<std::string> ilk, ikinci;
    std::string ilk_pencere, acilan;
  } durumlar[] = {
      {{}, {"--ayarlar", "--cihaz-ekle"}, "ayarlar", "cihaz-ekle"},
      {{"--cihaz-ekle"}, {}, "cihaz-ekle", "ayarlar"},
  };
  for (auto& d : durumlar) {
    Kurulum k;
    std::map<std::string, std::string> ortam{{"RAVEZ_DENEME_TEK_ORNEK_PORTU", std::to_string(ortak::test::bos_port())}};
    auto ilk = k.baslat(d.ilk, ortam);
    ASSERT_TRUE(ilk.satir(d.ilk_pencere + " penceresi: ", UZUN)) << d.acilan;
    auto ikinci = k.baslat(d.ikinci, ortam);
    EXPECT_EQ(ikinci.bekle(UZUN), 0) << d.acilan;
    EXPECT_FALSE(ikinci.satir("", ch::milliseconds(0))) << "the second copy opens nothing itself";
    EXPECT_TRUE(ilk.satir(d.acilan + " penceresi: ", UZUN)) << d.acilan;
    EXPECT_TRUE(ilk.calisiyor());
    EXPECT_EQ(k.kopyalar().size(), 1u);
    ilk.sinyal(SIGTERM);
    EXPECT_EQ(ilk.bekle(UZUN), 0);
  }
}

// Not elevated after `--kur`: the start hands over to the elevated task once and ends with 0; the
// copy the task started is elevated, so it runs the application and hands over no further.
TEST(ProgramGiris, YukseltilmemisBaslangicGorevleBirKezDevreder) {
  Kurulum k;
  ASSERT_EQ(k.baslat({"--kur"}).bekle(UZUN), 0);
  std::map<std::string, std::string> ortam{{"RAVEZ_DENEME_KOK_YONETICI_DEGIL", "1"},
                                           {"RAVEZ_DENEME_TEK_ORNEK_PORTU", std::to_string(ortak::test::bos_port())}};
  auto p = k.baslat({"--cihaz-ekle"}, ortam);
  EXPECT_EQ(p.bekle(UZUN), 0);
  EXPECT_FALSE(p.satir("", ch::milliseconds(0))) << "the unelevated copy opens nothing";
  // The elevated copy takes the single-instance port once it is up.
  std::vector<pid_t> kopyalar;
  for (int i = 0; i < 600 && kopyalar.empty(); ++i) {
    std::this_thread::sleep_for(ch::milliseconds(100));
    kopyalar = k.kopyalar();
  }
  ASSERT_EQ(kopyalar.size(), 1u);
  std::this_thread::sleep_for(ch::seconds(2));
  EXPECT_EQ(k.kopyalar(), kopyalar) << "one running copy, and it stays";
  auto m = k.makine();
  for (auto& g : m.gorevler)
    EXPECT_EQ(g.calistirmalar, g.ad == ekranwin::YONETICI_GOREVI ? 1u : 0u) << g.ad;
  // The task starts the program without arguments: `--cihaz-ekle` stayed with the first copy.
  EXPECT_EQ(ortak::dosya_oku(fs::path("/proc") / std::to_string(kopyalar[0]) / "cmdline").value_or(""),
            k.program.string() + std::string(1, '\0'));
}

}  // namespace
