#include "sistem/calistirici.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <thread>

#include "ortak/dosya.hpp"
#include "ortak/test/alt_surec.hpp"
#include "ortak/test/bekle.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/acici.hpp"

using namespace sistem;

namespace {

const Program SH{"/bin/sh", {}};

ortak::Sonuc<IslemSonucu> sh(SurecCalistirici& c, const std::string& betik, std::vector<std::string> ek = {},
                             const Program& p = SH) {
  std::vector<std::string> a{"-c", betik, "sh"};
  a.insert(a.end(), ek.begin(), ek.end());
  return c.calistir(p, a, true);
}

}  // namespace

TEST(SurecCalistirici, IkiAkisBirlikteOkunur) {
  // a child that fills standard error while standard output is still open blocks a reader that
  // waits for one stream at a time
  SurecCalistirici c;
  auto r = sh(c, "head -c 1048576 /dev/zero | tr '\\0' a; head -c 1048576 /dev/zero | tr '\\0' b >&2; echo son; exit 3");
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(r->cikis_kodu, 3);
  EXPECT_EQ(r->cikti, std::string(1048576, 'a') + "son\n");
  EXPECT_EQ(r->hata_cikti, std::string(1048576, 'b'));
}

TEST(SurecCalistirici, ArgumanlarOrtamVeGirdi) {
  SurecCalistirici c;
  auto r = sh(c, "printf '%s|' \"$@\"", {"a b", "Girişte", "", "\"'"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cikti, "a b|Girişte||\"'|");

  ::setenv("RAVEZ_CALISTIRICI_DENEME", "eski", 1);
  Program p{"/bin/sh", {{"RAVEZ_CALISTIRICI_DENEME", "yeni"}, {"RAVEZ_EK", "1"}}};
  r = sh(c, "echo $RAVEZ_CALISTIRICI_DENEME $RAVEZ_EK; env | grep -c RAVEZ_CALISTIRICI_DENEME", {}, p);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cikti, "yeni 1\n1\n");

  // standard input is empty, not ours
  r = sh(c, "cat; echo bitti");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cikti, "bitti\n");
}

TEST(SurecCalistirici, BaslatmaHatalariVeSinyal) {
  SurecCalistirici c;
  ortak::test::GeciciKlasor k;
  auto calismaz = k.yol() / "calismaz";
  ASSERT_TRUE(ortak::atomik_yaz(calismaz, "#!/bin/sh\n", std::filesystem::perms(0644)));
  struct Durum { std::filesystem::path yol; std::string hata; };
  for (auto& d : std::vector<Durum>{{"/olmayan/program", "No such file or directory"},
                                    {calismaz, "Permission denied"},
                                    {"sh", "sh: Invalid argument"}}) {
    auto r = c.calistir({d.yol, {}}, std::vector<std::string>{}, false);
    ASSERT_FALSE(r) << d.yol;
    EXPECT_EQ(r.error().mesaj, d.hata);
  }
  auto r = sh(c, "kill -9 $$");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cikis_kodu, 128 + 9);
}

TEST(SurecCalistirici, IsParcaciklariBirbirineKarismaz) {
  SurecCalistirici c;
  std::vector<std::thread> t;
  std::vector<std::string> sonuc(8);
  for (int i = 0; i < 8; ++i)
    t.emplace_back([&, i] {
      for (int k = 0; k < 10; ++k) {
        auto r = sh(c, "echo $1; echo $1 >&2", {std::to_string(i)});
        if (!r || r->cikti != std::to_string(i) + "\n" || r->hata_cikti != r->cikti) return;
      }
      sonuc[i] = "tamam";
    });
  for (auto& x : t) x.join();
  EXPECT_EQ(sonuc, std::vector<std::string>(8, "tamam"));
}

// Only the three standard streams cross over; a descriptor opened without close-on-exec would
// outlive us in the child.
TEST(SurecCalistirici, AcikTanimlayicilarCocugaGecmez) {
  int boru[2];
  ASSERT_EQ(::pipe(boru), 0);
  SurecCalistirici c;
  auto r = sh(c, "if [ -e /proc/$$/fd/$1 ]; then echo acik; else echo kapali; fi", {std::to_string(boru[1])});
  ::close(boru[0]);
  ::close(boru[1]);
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(r->cikti, "kapali\n");
}

// An owned child is done only when everything of its group is: a helper it left behind, or one
// that ignores the polite signal, is ended before the owner lets go; nothing is written after.
TEST(SahipliSurec, GrubuylaBirlikteBiter) {
  struct Durum {
    const char* ad;
    std::string betik;
    bool kendiliginden;  // ends without being told
  } durumlar[] = {
      {"ends on its own", "echo $$ > \"$1\"", true},
      {"a helper outlives it", "(while :; do echo x >> \"$1\"; sleep 0.02; done) & exit 0", false},
      {"deaf to SIGTERM", "trap '' TERM; (trap '' TERM; while :; do echo x >> \"$1\"; sleep 0.02; done) & wait", false},
  };
  for (auto& d : durumlar) {
    ortak::test::GeciciKlasor k;
    auto iz = k.yol() / "iz";
    auto gunluk = k.yol() / "gunluk";
    std::vector<std::string> a{"-c", d.betik, "sh", iz.string()};
    auto s = SahipliSurec::baslat("/bin/sh", a, gunluk);
    ASSERT_TRUE(s) << d.ad << ": " << s.error().mesaj;
    for (int i = 0; i < 1000 && !std::filesystem::exists(iz); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(iz)) << d.ad;
    EXPECT_EQ(s->bekle(std::chrono::milliseconds(d.kendiliginden ? 30000 : 300)), d.kendiliginden) << d.ad;
    s->sonlandir(std::chrono::milliseconds(300));
    EXPECT_TRUE(s->bitti()) << d.ad;
    auto boyut = std::filesystem::file_size(iz);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(std::filesystem::file_size(iz), boyut) << d.ad << ": nothing of it runs on";
    EXPECT_EQ(std::filesystem::status(gunluk).permissions(), std::filesystem::perms(0600)) << d.ad;
  }
  auto goreli = SahipliSurec::baslat("sh", std::vector<std::string>{});
  ASSERT_FALSE(goreli);
  EXPECT_EQ(goreli.error().mesaj, "sh: Invalid argument");
}

// Ended, the program itself is asked first, as a browser wants to be: it ends its helpers and
// cleans up; its helpers get no signal from us while it does.
TEST(SahipliSurec, OncePrograminKendisiSonlandirilir) {
  ortak::test::GeciciKlasor k;
  auto hazir = k.yol() / "hazir";
  auto iz = k.yol() / "iz";
  const std::string betik =
      "(trap 'echo yardimciya >> \"$2\"' TERM; while :; do sleep 0.02; done) & h=$!; "
      "trap 'kill -KILL $h; echo temiz >> \"$2\"; exit 0' TERM; echo > \"$1\"; while :; do sleep 0.02; done";
  std::vector<std::string> a{"-c", betik, "sh", hazir.string(), iz.string()};
  auto s = SahipliSurec::baslat("/bin/sh", a);
  ASSERT_TRUE(s) << s.error().mesaj;
  for (int i = 0; i < 1000 && !std::filesystem::exists(hazir); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  s->sonlandir(std::chrono::milliseconds(3000));
  EXPECT_TRUE(s->bitti());
  EXPECT_EQ(ortak::dosya_oku(iz).value_or(""), "temiz\n");
}

// An owned child does not outlive the program, however the program ends: it gets the death signal
// the owner asked for (the one it cleans up on), and not before, even once the thread that started
// it has ended while the program runs on (a bridge's watcher thread may).
TEST(SahipliSurec, ProgramNasilBiterseBitsinOlumSinyaliniAlir) {
  struct Durum {
    const char* ad;
    int olum_sinyali;
    int oldur;       // what the test sends the owner
    std::string iz;  // the signal the child ended on
  } durumlar[] = {
      {"killed", SIGHUP, SIGKILL, "HUP\n"},
      {"crashed", SIGTERM, SIGSEGV, "TERM\n"},
      {"leaves without ending it (_exit)", SIGINT, SIGUSR1, "INT\n"},
  };
  for (auto& d : durumlar) {
    ortak::test::GeciciKlasor k;
    const auto iz = [&] { return ortak::dosya_oku(k.yol() / "iz").value_or(""); };
    auto sahip = ortak::test::AltSurec::baslat(SAHIP_DENEME, {std::to_string(d.olum_sinyali), k.yol().string()},
                                               ortak::test::AltSurec::Cikti::Oku);
    ASSERT_TRUE(sahip) << d.ad << ": " << sahip.error().mesaj;
    auto satir = sahip->satir_oku();
    ASSERT_TRUE(satir && !satir->empty()) << d.ad << ": the owner did not start its child";
    const pid_t cocuk = std::stoi(*satir);
    // Its own group: nothing of it outlives the test, whatever fails below.
    struct Temizlik {
      pid_t grup;
      ~Temizlik() { ::kill(-grup, SIGKILL); }
    } temizlik{cocuk};
    EXPECT_TRUE(surec_yasiyor(cocuk) && iz().empty()) << d.ad << ": ended with the thread that started it";
    sahip->bitir(d.oldur);
    EXPECT_TRUE(ortak::test::bekle([&] { return iz() == d.iz; })) << d.ad << ": " << iz();
    EXPECT_TRUE(ortak::test::bekle([&] { return !surec_yasiyor(cocuk); })) << d.ad;
  }
}

namespace {

// SIGPIPE ignored, as the program has it from the start of main, and SIGUSR1 blocked on this
// thread, as on a worker thread; both as they were again afterwards.
class ProgramSinyalleri {
 public:
  ProgramSinyalleri() {
    struct sigaction yok {};
    yok.sa_handler = SIG_IGN;
    sigemptyset(&yok.sa_mask);
    ::sigaction(SIGPIPE, &yok, &eski_);
    sigset_t engel;
    sigemptyset(&engel);
    sigaddset(&engel, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &engel, &eski_maske_);
  }
  ~ProgramSinyalleri() {
    ::pthread_sigmask(SIG_SETMASK, &eski_maske_, nullptr);
    ::sigaction(SIGPIPE, &eski_, nullptr);
  }

 private:
  struct sigaction eski_ {};
  sigset_t eski_maske_{};
};

// The signal set on a line "{ad}:\t{hex}" of /proc/<pid>/status.
std::uint64_t sinyal_kumesi(const std::string& durum, const std::string& ad) {
  auto i = durum.find(ad + ":\t");
  if (i == std::string::npos) return ~std::uint64_t{0};
  return std::stoull(durum.substr(i + ad.size() + 2, 16), nullptr, 16);
}

bool kumede(std::uint64_t kume, int sinyal) { return (kume >> (sinyal - 1)) & 1; }

}  // namespace

// Every way of starting a child gives it SIGPIPE at its default and none of the starting thread's
// blocked signals. An ignored signal stays ignored across exec, and a shell script (xdg-open)
// cannot undo it: a child that writes into a closed pipe would otherwise go on instead of ending.
// The child reports its own: grep reading its /proc/self/status.
TEST(CocukSinyalleri, HerBaslatmaYolundaVarsayilan) {
  namespace fs = std::filesystem;
  const std::vector<std::string> a{"-E", "^Sig(Ign|Blk):", "/proc/self/status"};
  const fs::path grep = "/bin/grep";
  // What it wrote to `gunluk`, once both lines are there.
  auto gunlukte = [](const fs::path& gunluk) -> ortak::Sonuc<std::string> {
    for (int i = 0; i < 1000; ++i) {
      auto metin = ortak::dosya_oku(gunluk);
      if (metin && metin->find("SigIgn:") != std::string::npos && metin->ends_with('\n')) return *metin;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ortak::hata("çıktı gelmedi");
  };
  struct Yol {
    const char* ad;
    std::function<ortak::Sonuc<std::string>(const fs::path& gunluk)> calistir;
  } yollar[] = {
      {"SurecCalistirici (the tools, zenity)",
       [&](const fs::path&) -> ortak::Sonuc<std::string> {
         SurecCalistirici c;
         auto r = c.calistir({grep, {}}, a, true);
         if (!r) return ortak::hata(r.error());
         return r->cikti;
       }},
      {"SahipliSurec (a browser on a profile of the program's)",
       [&](const fs::path& gunluk) -> ortak::Sonuc<std::string> {
         auto s = SahipliSurec::baslat(grep, a, gunluk);
         if (!s) return ortak::hata(s.error());
         return gunlukte(gunluk);
       }},
      {"baslat_ve_birak (xdg-open: the user's own browser)",
       [&](const fs::path& gunluk) -> ortak::Sonuc<std::string> {
         if (auto r = baslat_ve_birak(grep.string(), a, gunluk); !r) return ortak::hata(r.error());
         return gunlukte(gunluk);
       }},
  };
  ProgramSinyalleri program;
  for (auto& y : yollar) {
    ortak::test::GeciciKlasor k;
    auto metin = y.calistir(k.yol() / "gunluk");
    ASSERT_TRUE(metin) << y.ad << ": " << metin.error().mesaj;
    EXPECT_FALSE(kumede(sinyal_kumesi(*metin, "SigIgn"), SIGPIPE)) << y.ad << ":\n" << *metin;
    EXPECT_FALSE(kumede(sinyal_kumesi(*metin, "SigBlk"), SIGUSR1)) << y.ad << ":\n" << *metin;
  }
}
