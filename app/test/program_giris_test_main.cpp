// The process entry of the built executable (its test build), run as a child process: the install
// modes on a simulated machine, the hand-off to a running copy and the hand-over to the elevated
// task. The program is installed (hard-linked) into a folder of the test's own, with the stand-in
// tools beside it and, where the case wants it, the driver's folder "vdd".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/host/platform.hpp"
#include "app/host/platform_hizmetleri.hpp"
#include "app/host/veri_kilidi.hpp"
#include "app/host/test/host_duzeni.hpp"
#include "app/kabuk/tek_ornek.hpp"
#include "app/test/program_sureci.hpp"
#include "ekran-win/gorev.hpp"
#include "ekran-win/test/sanal_makine.hpp"
#include "masaustu/test/ozel_veri_yolu.hpp"
#include "masaustu/test/test_masasi.hpp"
#include "ortak/dosya.hpp"
#include "ortak/saat.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/test/alt_surec.hpp"
#include "ortak/test/bekle.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "ortak/test/geri_donus.hpp"
#include "sistem/simule_makine.hpp"
#include "sistem/test/arac_klasoru.hpp"
#include "sistem/test/baglanti_seli.hpp"

namespace {

namespace ch = std::chrono;
namespace fs = std::filesystem;
using app::test::ProgramSureci;

// A folder of the test's own below the build for the installed program, and its data folder in a
// temporary folder: a checkout another user owns is no place the program takes for a data folder.
struct Kurulum {
  ortak::test::GeciciKlasor gecici;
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
    veri = gecici.yol() / "veri";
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

namespace {

// Whether a TCP connection to 127.0.0.1:port is accepted (it is closed again at once).
bool tcp_acik(std::uint16_t port) {
  ortak::Tanimlayici fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  auto a = ortak::test::geri_donus_adresi(port);
  return ::connect(fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool kesif_cevaplar(std::uint16_t port, ch::seconds sure) {
  auto son = ch::steady_clock::now() + sure;
  while (ch::steady_clock::now() < son)
    if (app::test::kesif_yokla(port)) return true;
  return false;
}

}  // namespace

// A copy started while the old one is ending ends up as the running host once the old one is gone:
// it waits for the data folder instead of running without it. The old copy is frozen in the middle
// of its end (just after its single-instance listener went), so the new one meets whatever it has
// not let go yet.
TEST(ProgramGiris, KapanirkenBaslayanKopyaDevralir) {
  Kurulum k;
  auto tek = ortak::test::bos_port();
  auto kesif = ortak::test::bos_port(SOCK_DGRAM);
  std::map<std::string, std::string> ortam{{"RAVEZ_DENEME_TEK_ORNEK_PORTU", std::to_string(tek)},
                                           {"RAVEZ_DENEME_PORTLARI", fmt::format("0,{},0", kesif)}};
  auto eski = k.baslat({}, ortam);
  ASSERT_TRUE(eski.satir("ayarlar penceresi: ", UZUN)) << eski.hata_ciktisi();
  ASSERT_TRUE(kesif_cevaplar(kesif, ch::seconds(30)));

  eski.sinyal(SIGTERM);
  auto son = ch::steady_clock::now() + UZUN;
  while (tcp_acik(tek) && ch::steady_clock::now() < son) std::this_thread::sleep_for(ch::milliseconds(1));
  eski.sinyal(SIGSTOP);
  auto yeni = k.baslat({}, ortam);
  std::this_thread::sleep_for(ch::milliseconds(1500));
  EXPECT_TRUE(yeni.calisiyor()) << yeni.hata_ciktisi();
  eski.sinyal(SIGCONT);
  EXPECT_EQ(eski.bekle(UZUN), 0);

  EXPECT_TRUE(kesif_cevaplar(kesif, ch::seconds(30))) << "the new copy's host runs: " << yeni.hata_ciktisi();
  EXPECT_TRUE(yeni.satir("ayarlar penceresi: ", UZUN)) << "and its windows";
  EXPECT_EQ(yeni.hata_ciktisi().find("kullanıyor"), std::string::npos) << yeni.hata_ciktisi();
  yeni.sinyal(SIGTERM);
  EXPECT_EQ(yeni.bekle(UZUN), 0);
}

// A copy that quits while its windows' launches are still on their way (its browser never loads
// them), and a copy started at once on the same data folder: the new copy's windows keep their
// forwarding files, which have the same names as the old copy's. The old copy is frozen as soon as
// it has let the data folder go, until the new one has written its files: from then on it touches
// nothing in the folder.
TEST(ProgramGiris, KapananKopyaSonrakininPencerelerineDokunmaz) {
  Kurulum k;
  // A browser that keeps its profile's lock as Chromium does and loads nothing; a start while one
  // runs on the profile hands its window over and ends.
  const auto yol = k.kok / "yol";
  fs::create_directories(yol);
  ASSERT_TRUE(ortak::atomik_yaz(yol / "chromium",
                                "#!/bin/sh\n"
                                "for a; do case \"$a\" in --user-data-dir=*) p=\"${a#--user-data-dir=}\";; esac; done\n"
                                "k=$(readlink \"$p/SingletonLock\") && [ -d \"/proc/${k##*-}\" ] && exit 0\n"
                                "mkdir -p \"$p\"\n"
                                "ln -sfn \"$(cat /proc/sys/kernel/hostname)-$$\" \"$p/SingletonLock\"\n"
                                "trap 'rm -f \"$p/SingletonLock\"; exit 0' TERM\n"
                                "while :; do sleep 0.05; done\n",
                                fs::perms::owner_all));
  auto tek = ortak::test::bos_port();
  std::map<std::string, std::string> ortam{{"RAVEZ_DENEME_TEK_ORNEK_PORTU", std::to_string(tek)},
                                           {"DISPLAY", ":97"},
                                           {"PATH", yol.string() + ":" + std::getenv("PATH")}};
  const auto veri = k.veri / "Dovuv Avuzora Vuve";
  // The hidden panel's launch and the settings window's.
  const fs::path dosyalar[] = {veri / "tarayici" / "ac-1-1.html", veri / "tarayici" / "ac-2-2.html"};
  auto icerikler = [&] {
    std::vector<std::string> r;
    for (auto& d : dosyalar) r.push_back(ortak::dosya_oku(d).value_or(""));
    return r;
  };
  auto bekle = [&](ProgramSureci& p, auto kosul) {
    auto son = ch::steady_clock::now() + UZUN;
    while (!kosul() && ch::steady_clock::now() < son && p.calisiyor()) std::this_thread::sleep_for(ch::milliseconds(1));
    return kosul();
  };

  auto eski = k.baslat({}, ortam);
  ASSERT_TRUE(bekle(eski, [&] { return std::ranges::none_of(icerikler(), &std::string::empty); })) << eski.hata_ciktisi();
  const auto eskiler = icerikler();
  eski.sinyal(SIGTERM);
  ASSERT_TRUE(bekle(eski, [&] { return !tcp_acik(tek); })) << "no hand-off to the copy that quits";
  bekle(eski, [&] { return app::VeriKilidi::al(veri).has_value(); });
  eski.sinyal(SIGSTOP);

  auto yeni = k.baslat({}, ortam);
  auto yenileri_yazildi = [&] {
    auto simdi = icerikler();
    for (std::size_t i = 0; i < simdi.size(); ++i)
      if (simdi[i].empty() || simdi[i] == eskiler[i]) return false;
    return true;
  };
  ASSERT_TRUE(bekle(yeni, yenileri_yazildi)) << yeni.hata_ciktisi();
  const auto yeniler = icerikler();
  eski.sinyal(SIGCONT);
  EXPECT_EQ(eski.bekle(UZUN), 0);
  EXPECT_EQ(icerikler(), yeniler) << "the new copy's windows keep their files";
  EXPECT_TRUE(yeni.calisiyor()) << yeni.hata_ciktisi();
  yeni.sinyal(SIGTERM);
  EXPECT_EQ(yeni.bekle(UZUN), 0);
  EXPECT_EQ(icerikler(), (std::vector<std::string>(2))) << "and take them with them at its quit";
}

// A local process holding many idle connections to the single-instance port does not turn a second
// start into a second copy: the request still reaches the running one.
TEST(ProgramGiris, TekOrnekSelindeIkinciBaslangicIletir) {
  Kurulum k;
  auto tek = ortak::test::bos_port();
  std::map<std::string, std::string> ortam{{"RAVEZ_DENEME_TEK_ORNEK_PORTU", std::to_string(tek)}};
  auto ilk = k.baslat({}, ortam);
  ASSERT_TRUE(ilk.satir("ayarlar penceresi: ", UZUN)) << ilk.hata_ciktisi();
  std::vector<ortak::Tanimlayici> sel;
  for (int i = 0; i < 40; ++i) {
    ortak::Tanimlayici fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    auto a = ortak::test::geri_donus_adresi(tek);
    (void)::connect(fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    sel.push_back(std::move(fd));
  }
  auto ikinci = k.baslat({"--cihaz-ekle"}, ortam);
  EXPECT_EQ(ikinci.bekle(ch::seconds(20)), 0) << ikinci.hata_ciktisi();
  EXPECT_FALSE(ikinci.satir("", ch::milliseconds(0))) << "the second copy opens nothing itself";
  EXPECT_TRUE(ilk.satir("cihaz-ekle penceresi: ", ch::seconds(20)));
  EXPECT_EQ(k.kopyalar().size(), 1u);
  ilk.sinyal(SIGTERM);
  EXPECT_EQ(ilk.bekle(UZUN), 0);
}

// A start that could not run used to say so only on standard error, where a desktop user does not
// look: one that cannot open its bridge (101), and one whose single-instance port another user's
// program holds, which used to hand its request there and end with 0, silently. Each writes its line,
// puts a notification on the desktop (a display is set, and the session bus has the desktop side's
// notification service), and ends non-zero with no copy left running.
TEST(ProgramGiris, BaslayamayanBaslangicMasaustundeSoyler) {
  masaustu::test::OzelVeriYolu yol;
  masaustu::test::TestMasasi masa(yol.adres());
  struct Durum {
    const char* ad;
    bool tek_ornek_baskasinin;  // else the bridge's port is taken
    int kod;
  } durumlar[] = {
      {"köprü açılamıyor", false, 101},
      {"tek kopya portu başka bir kullanıcının", true, 1},
  };
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    Kurulum k;
    auto tek = ortak::test::bos_port();
    auto kopru = ortak::test::bos_port();
    std::optional<ortak::test::AltSurec> baskasi;
    ortak::Tanimlayici tutulan;
    std::string neden;
    if (d.tek_ornek_baskasinin) {
      if (auto engel = sistem::test::baska_kullanici_engeli()) {
        std::cout << *engel << ": satır atlandı\n";
        continue;
      }
      auto s = sistem::test::baglanti_seli({"dinle", "127.0.0.1", std::to_string(tek)}, sistem::test::BASKA_KULLANICI);
      ASSERT_TRUE(s) << s.error().mesaj;
      baskasi.emplace(std::move(*s));
      neden = fmt::format("127.0.0.1:{} portunu başka bir kullanıcının ({}) programı tutuyor", tek,
                          sistem::test::BASKA_KULLANICI);
    } else {
      tutulan = ortak::Tanimlayici(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      auto a = ortak::test::geri_donus_adresi(kopru);
      ASSERT_EQ(::bind(tutulan.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      ASSERT_EQ(::listen(tutulan.fd(), 1), 0);
      neden = fmt::format("köprü açılamadı: 127.0.0.1:{}: Address already in use", kopru);
    }
    auto p = k.baslat({}, {{"RAVEZ_DENEME_TEK_ORNEK_PORTU", std::to_string(tek)},
                           {"RAVEZ_DENEME_PORTLARI", fmt::format("0,0,{}", kopru)},
                           {"DISPLAY", ":79"},
                           {"DBUS_SESSION_BUS_ADDRESS", yol.adres()}});
    EXPECT_EQ(p.bekle(UZUN), d.kod);
    EXPECT_EQ(p.hata_ciktisi(), "Ravez Oduvavi başlatılamadı: " + neden + "\n");
    EXPECT_TRUE(k.kopyalar().empty());
    auto b = masa.bildirim(ch::seconds(10));
    if (b.is_null()) {
      ADD_FAILURE() << "no notification";
      continue;
    }
    EXPECT_EQ(b["baslik"], "Ravez Oduvavi başlatılamadı");
    EXPECT_EQ(b["metin"], neden);
  }
}

namespace {

// Names and contents of the files below a folder, links as their targets, without following any.
std::map<std::string, std::string> agac(const fs::path& kok) {
  std::map<std::string, std::string> r;
  std::error_code ec;
  for (auto i = fs::recursive_directory_iterator(kok, ec); !ec && i != fs::recursive_directory_iterator(); i.increment(ec)) {
    auto yol = fs::relative(i->path(), kok).string();
    if (i->is_symlink()) r[yol] = "-> " + fs::read_symlink(i->path()).string();
    else if (i->is_regular_file()) r[yol] = ortak::dosya_oku(i->path()).value_or("?");
    else r[yol] = "/";
  }
  return r;
}

}  // namespace

// A data folder that is refused (another user's, open to the group, or below a folder others may
// write to) is not used at all, even where a link in it leads to a folder of someone's choosing:
// the simulated machine behind the link is neither read (its task would take the start over) nor
// written, `--kur` fails instead of installing into it, and the browser profile with the windows'
// forwarding files goes to a private temporary folder that is gone after the program.
TEST(ProgramGiris, ReddedilenVeriKlasoruKullanilmaz) {
  struct Durum {
    const char* ad;
    std::function<void(const fs::path& veri, const fs::path& appdata)> reddet;
    std::string neden;
  } durumlar[] = {
      {"another user's",
       [](const fs::path& veri, const fs::path&) { ASSERT_EQ(::chown(veri.c_str(), 12345, 12345), 0); },
       "başka bir kullanıcıya ait"},
      {"the group writes",
       [](const fs::path& veri, const fs::path&) { fs::permissions(veri, fs::perms::owner_all | fs::perms::group_all); },
       "grubu ya da başkaları yazabiliyor"},
      {"everyone writes above",
       [](const fs::path&, const fs::path& appdata) { fs::permissions(appdata, fs::perms::all); },
       "üst klasörüne ({appdata}) grubu ya da başkaları yazabiliyor"},
  };
  for (auto& d : durumlar) {
    Kurulum k;
    auto veri = k.veri / "Dovuv Avuzora Vuve";
    auto hedef = k.kok / "hedef";
    {
      ortak::SahteSaat saat;
      app::PlatformHizmetleri h(hedef, sistem::test::arac_klasoru(), saat);
      ASSERT_TRUE(ekranwin::gorevleri_kur(h.hizmetler(), "/bin/true", false)) << d.ad;
    }
    fs::remove(hedef / "kilit");
    ASSERT_TRUE(app::veri_klasorunu_olustur(veri));
    fs::create_directory_symlink(hedef, veri / "makine");
    d.reddet(veri, k.veri);
    auto hedefte = agac(hedef);
    auto veride = agac(veri);
    auto tmp = k.kok / "tmp";
    fs::create_directories(tmp);
    std::map<std::string, std::string> ortam{{"RAVEZ_DENEME_KOK_YONETICI_DEGIL", "1"},
                                             {"DISPLAY", ":97"},
                                             {"TMPDIR", tmp.string()}};

    // Not elevated: a task in the machine behind the link would take the start over.
    auto p = k.baslat({}, ortam);
    std::optional<fs::path> profil;
    auto son = ch::steady_clock::now() + UZUN;
    while (!profil && ch::steady_clock::now() < son && p.calisiyor()) {
      std::this_thread::sleep_for(ch::milliseconds(50));
      for (auto& e : fs::directory_iterator(tmp)) {
        std::error_code ec;
        for (auto& f : fs::directory_iterator(e.path() / "tarayici", ec))
          if (f.path().filename().string().starts_with("ac-")) profil = e.path();
      }
    }
    ASSERT_TRUE(profil) << d.ad << ": the settings window is opened from a temporary folder; " << p.hata_ciktisi();
    EXPECT_TRUE(profil->filename().string().starts_with("ravez-oduvavi-")) << *profil;
    EXPECT_EQ(fs::status(*profil).permissions(), fs::perms::owner_all) << d.ad;
    p.sinyal(SIGTERM);
    EXPECT_EQ(p.bekle(UZUN), 0) << d.ad;
    EXPECT_FALSE(fs::exists(*profil)) << d.ad << ": removed at the end";

    auto kur = k.baslat({"--kur"});
    EXPECT_EQ(kur.bekle(UZUN), 1) << d.ad;
    auto neden = d.neden;
    if (auto i = neden.find("{appdata}"); i != std::string::npos) neden.replace(i, 9, k.veri.string());
    EXPECT_EQ(kur.hata_ciktisi(), fmt::format("--kur: veri klasörü kullanılamıyor ({}): {}\n", veri.string(), neden))
        << d.ad;

    EXPECT_EQ(agac(hedef), hedefte) << d.ad << ": nothing read or made behind the link";
    auto simdi = agac(veri);
    EXPECT_EQ(simdi, veride) << d.ad << ": nothing written into the refused folder";
    fs::permissions(k.veri, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
}

// The browser's profile and the windows' forwarding files (which carry their secrets) go into the
// data folder by the path it was judged on at start: a link on the way there that is pointed
// elsewhere afterwards (as another user may do with their link in the temporary folder) takes
// neither there.
TEST(ProgramGiris, TarayiciDenetlenenKlasordeAcilir) {
  Kurulum k;
  auto denetlenen = k.gecici.yol() / "denetlenen" / "Dovuv Avuzora Vuve";
  auto yerine = k.gecici.yol() / "yerine" / "Dovuv Avuzora Vuve";
  ASSERT_TRUE(app::veri_klasorunu_olustur(denetlenen));
  ASSERT_TRUE(app::veri_klasorunu_olustur(yerine));
  auto appdata = k.gecici.yol() / "appdata";
  fs::create_directory_symlink(denetlenen.parent_path(), appdata);
  auto p = k.baslat({}, {{"APPDATA", appdata.string()}, {"DISPLAY", ":97"}});

  // The host has started in the folder (the settings window's browser comes 1.5 s later): now the
  // link leads elsewhere.
  auto son = ch::steady_clock::now() + UZUN;
  while (!fs::exists(denetlenen / "kimlik.hex") && ch::steady_clock::now() < son && p.calisiyor())
    std::this_thread::sleep_for(ch::milliseconds(10));
  ASSERT_TRUE(fs::exists(denetlenen / "kimlik.hex")) << p.hata_ciktisi();
  fs::remove(appdata);
  fs::create_directory_symlink(yerine.parent_path(), appdata);

  auto yonlendirmeler = [](const fs::path& veri) {
    std::vector<std::string> r;
    std::error_code ec;
    for (auto& f : fs::directory_iterator(veri / "tarayici", ec))
      if (f.path().filename().string().starts_with("ac-")) r.push_back(f.path().filename().string());
    return r;
  };
  // The settings window's launch, and the panel's before it where the browser keeps hidden windows
  // (a placer is made for the display named, reachable or not): whichever comes first, and the
  // other a moment later.
  while (yonlendirmeler(denetlenen).empty() && yonlendirmeler(yerine).empty() && ch::steady_clock::now() < son &&
         p.calisiyor())
    std::this_thread::sleep_for(ch::milliseconds(20));
  const auto ikinci = std::min(son, ch::steady_clock::now() + ch::seconds(3));
  while (yonlendirmeler(denetlenen).size() < 2 && yonlendirmeler(yerine).empty() && ch::steady_clock::now() < ikinci &&
         p.calisiyor())
    std::this_thread::sleep_for(ch::milliseconds(20));
  EXPECT_FALSE(yonlendirmeler(denetlenen).empty()) << "the windows' forwarding files; " << p.hata_ciktisi();
  EXPECT_FALSE(fs::exists(yerine / "tarayici")) << "nothing of the browser where the link leads now";
  p.sinyal(SIGTERM);
  EXPECT_EQ(p.bekle(UZUN), 0);
}

}  // namespace
