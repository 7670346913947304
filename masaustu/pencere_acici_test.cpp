#include "masaustu/pencere_acici.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <span>
#include <sstream>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "masaustu/tarayici_profili.hpp"
#include "masaustu/test/kopru_duzeni.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/bekle.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/calistirici.hpp"
#include "sistem/test/baglanti_seli.hpp"

namespace masaustu {
namespace {

const std::string SIR(64, 'e');
const std::string ADRES = "http://127.0.0.1:5/?w=3#" + SIR;

// A stand-in browser: the shell script `govde` at `betik`, runnable. Whether it was written.
bool sahte_tarayici_yaz(const std::filesystem::path& betik, const std::string& govde) {
  if (!ortak::atomik_yaz(betik, "#!/bin/sh\n" + govde)) return false;
  return ::chmod(betik.c_str(), 0700) == 0;
}

// Waits up to 10 s for the stand-in to make `yol`; whether it did.
bool olusana_kadar(const std::filesystem::path& yol) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(yol); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(yol);
}

// Short waits for the stand-ins to end.
const TarayiciSahipligi KISA_SAHIPLIK{std::chrono::milliseconds(100), std::chrono::milliseconds(300)};

PencereDurumu durum() {
  PencereDurumu d;
  d.kimlik = 3;
  d.ayar.etiket = "menu";
  d.boyut = {380, 560};
  d.konum = FizikselKonum{-10, 20};
  return d;
}

// Chromium gets an owner-only file that forwards to the address: the secret is never on its
// command line.
TEST(TarayiciAcici, ChromiumSirriKomutSatirindaGormez) {
  ortak::test::GeciciKlasor k;
  auto betik = k.yol() / "chromium";
  auto args = k.yol() / "args";
  ASSERT_TRUE(sahte_tarayici_yaz(betik, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args.string() +
                                            ".yeni' && mv '" + args.string() + ".yeni' '" + args.string() + "'\n"));
  TarayiciAcici a(k.yol() / "tarayici", {true, betik, true});
  a.ac(durum(), ADRES, 1);
  for (int i = 0; i < 200 && !std::filesystem::exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto satirlar = ortak::dosya_oku(args);
  ASSERT_TRUE(satirlar);
  auto dosya = a.yonlendirme_dosyasi(3, 1);
  EXPECT_EQ(*satirlar, "--app=file://" + dosya.string() + "\n--user-data-dir=" + (k.yol() / "tarayici/profil").string() +
                           "\n--no-first-run\n--no-default-browser-check\n--class=ravez-oduvavi\n--window-size=380,560\n"
                           "--window-position=-10,20\n--no-sandbox\n");
  EXPECT_EQ(satirlar->find(SIR), std::string::npos);
  EXPECT_EQ(ortak::dosya_oku(k.yol() / "tarayici/profil/Default/Preferences").value_or(""),
            R"({"translate":{"enabled":false}})");
  struct stat st;
  ASSERT_EQ(::stat(dosya.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((k.yol() / "tarayici").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  EXPECT_EQ(ortak::dosya_oku(dosya).value(), yonlendirme_sayfasi(ADRES));
  EXPECT_THAT(yonlendirme_sayfasi(ADRES), ::testing::HasSubstr("location.replace(\"" + ADRES + "\")"));
  a.bitti(3, 1);
  EXPECT_FALSE(std::filesystem::exists(dosya));
}

// Where the placer puts the browser's windows (an X display), a window it launches hidden, or shown
// without a place of its own, starts off the screen: the browser used to map the hidden panel at
// its own spot, (10,10), where it showed for a moment as a grey box at every start. A window shown
// with its place starts there; without the placer, a place is given only when the window has one.
TEST(TarayiciAcici, YerlestirilecekPencereEkranDisindaBaslar) {
  struct Durum {
    const char* ad;
    bool yerlestirici;
    bool gorunur;
    std::optional<FizikselKonum> konum;
    std::optional<std::string> arguman;
  } durumlar[] = {
      {"hidden", true, false, std::nullopt, "--window-position=-10000,-10000"},
      {"hidden, with a place", true, false, FizikselKonum{1534, 402}, "--window-position=-10000,-10000"},
      {"shown without a place", true, true, std::nullopt, "--window-position=-10000,-10000"},
      {"shown at its place", true, true, FizikselKonum{1534, 402}, "--window-position=1534,402"},
      {"no placer, hidden without a place", false, false, std::nullopt, std::nullopt},
      {"no placer, shown at its place", false, true, FizikselKonum{-10, 20}, "--window-position=-10,20"},
  };
  for (auto& d : durumlar) {
    ortak::test::GeciciKlasor k;
    TarayiciSecimi secim{true, "/usr/bin/chromium"};
    // No display answers there: the placer is made and waits for one.
    if (d.yerlestirici) secim.x_baglan = x_baglayici(":65000");
    TarayiciAcici a(k.yol() / "tarayici", secim);
    ASSERT_EQ(a.yerlestirici() != nullptr, d.yerlestirici) << d.ad;
    auto p = durum();
    p.gorunur = d.gorunur;
    p.konum = d.konum;
    std::optional<std::string> konum;
    for (auto& arg : a.chromium_argumanlari(p, k.yol() / "ac-3-1.html"))
      if (arg.starts_with("--window-position=")) konum = arg;
    EXPECT_EQ(konum, d.arguman) << d.ad;
  }
}

// The data folder's name has spaces and a user's may have any letter: a raw one on the command
// line opened an empty browser window instead of the page.
TEST(DosyaAdresi, YolunOzelKarakterleriKacirilir) {
  struct Durum {
    std::string yol, adres;
  };
  const Durum durumlar[] = {
      {"/tmp/k/ac-1.html", "file:///tmp/k/ac-1.html"},
      {"/root/.config/Dovuv Avuzora Vuve/tarayici/ac-2.html",
       "file:///root/.config/Dovuv%20Avuzora%20Vuve/tarayici/ac-2.html"},
      {"/home/çağrı/a ğü/ac-3.html", "file:///home/%C3%A7a%C4%9Fr%C4%B1/a%20%C4%9F%C3%BC/ac-3.html"},
      {"/t/%#?\"<>`{}|^[]/x", "file:///t/%25%23%3F%22%3C%3E%60%7B%7D%7C%5E%5B%5D/x"},
      {"/t/a-b_c.d~e!$&'()*+,;=:@", "file:///t/a-b_c.d~e!$&'()*+,;=:@"},
  };
  for (auto& d : durumlar) EXPECT_EQ(dosya_adresi(d.yol), d.adres) << d.yol;
}

// Each launch has a forwarding file of its own: one launch's end removes its own file only, and
// those left are removed when the opener goes.
TEST(TarayiciAcici, HerAcilisinDosyasiKendisinin) {
  ortak::test::GeciciKlasor k;
  auto betik = k.yol() / "chromium";
  ASSERT_TRUE(sahte_tarayici_yaz(betik, ""));
  std::filesystem::path ilk, ikinci;
  {
    TarayiciAcici a(k.yol() / "tarayici", {true, betik, false});
    a.ac(durum(), ADRES, 1);
    a.ac(durum(), ADRES, 2);
    ilk = a.yonlendirme_dosyasi(3, 1);
    ikinci = a.yonlendirme_dosyasi(3, 2);
    EXPECT_EQ(ilk.filename(), "ac-3-1.html");
    EXPECT_EQ(ikinci.filename(), "ac-3-2.html");
    a.bitti(3, 1);
    EXPECT_FALSE(std::filesystem::exists(ilk));
    EXPECT_EQ(ortak::dosya_oku(ikinci).value_or(""), yonlendirme_sayfasi(ADRES));
  }
  EXPECT_FALSE(std::filesystem::exists(ikinci));
}

// A browser on a profile that is the program's alone is ended with the opener, with whatever it
// started, so that nothing writes into the profile once it is removed: one that ends when asked,
// and one that does not.
TEST(TarayiciAcici, SahiplenilenTarayiciAciciIleBiter) {
  struct Durum {
    const char* ad;
    std::string tuzak;
  } durumlar[] = {{"ends when asked", ""}, {"deaf to SIGTERM", "trap '' TERM; "}};
  for (auto& d : durumlar) {
    ortak::test::GeciciKlasor k;
    auto betik = k.yol() / "chromium";
    // As a browser does: a process of its own goes on writing into the profile after the start.
    ASSERT_TRUE(sahte_tarayici_yaz(betik, d.tuzak + "p=\"${2#--user-data-dir=}\"\n(" + d.tuzak +
                                              "while :; do mkdir -p \"$p/Default\"; echo x >> \"$p/Default/iz\";"
                                              " sleep 0.02; done) &\n"));
    auto profil = k.yol() / "tarayici" / "profil";
    {
      TarayiciAcici a(k.yol() / "tarayici", {true, betik, false}, KISA_SAHIPLIK);
      a.ac(durum(), ADRES, 1);
      ASSERT_TRUE(olusana_kadar(profil / "Default" / "iz")) << d.ad;
    }
    std::filesystem::remove_all(profil);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(profil)) << d.ad << ": written after the opener went";
  }
}

// The opener removes only what it made, while the folder is still its own: the forwarding files of
// launches still on their way go when it is closed, not later when it is destroyed, by which time
// the next copy on the same data folder has written files of the same names.
TEST(TarayiciAcici, KapanmisAciciSonrakininDosyasinaDokunmaz) {
  ortak::test::GeciciKlasor k;
  auto betik = k.yol() / "chromium";
  ASSERT_TRUE(sahte_tarayici_yaz(betik, ""));
  const auto klasor = k.yol() / "tarayici";
  auto eski = std::make_unique<TarayiciAcici>(klasor, TarayiciSecimi{true, betik, false}, KISA_SAHIPLIK);
  eski->ac(durum(), ADRES, 1);
  const auto dosya = eski->yonlendirme_dosyasi(3, 1);
  eski->kapat();
  EXPECT_FALSE(std::filesystem::exists(dosya)) << "gone with the browser it was made for";

  const std::string yeni_adres = "http://127.0.0.1:6/?w=3#" + std::string(64, 'f');
  TarayiciAcici yeni(klasor, {true, betik, false}, KISA_SAHIPLIK);
  yeni.ac(durum(), yeni_adres, 1);
  ASSERT_EQ(yeni.yonlendirme_dosyasi(3, 1), dosya);
  eski.reset();
  EXPECT_EQ(ortak::dosya_oku(dosya).value_or(""), yonlendirme_sayfasi(yeni_adres)) << "the next copy's file stays";
}

// A browser's singleton folder in the temporary folder goes once that browser is gone, however and
// whenever it went. Each stand-in makes its folder and the profile's Singleton links as Chromium
// does, and notes the folder; then, by the row: killed at the quit after its clean-up hung (it let
// go of its lock only); still starting when the quit came (it made its singleton after that, and
// when asked to end it unlinks but leaves the folder, as an early browser does); gone with its X
// server and replaced by the next launch before the quit; gone with its X server while the opener
// runs on.
TEST(TarayiciAcici, TarayicininTekilKlasoruKalmaz) {
  enum class Sonra { Kapanis, OlupYerineGelen, OlupKalan };
  struct Durum {
    const char* ad;
    std::string govde;  // what the stand-in does once `tekil` has made its singleton
    std::string once;   // and before that
    Sonra sonra;
  };
  const std::string SIL = "rm -f \"$p/SingletonLock\" \"$p/SingletonSocket\" \"$p/SingletonCookie\"";
  const Durum durumlar[] = {
      {"killed after its clean-up hung", "trap 'rm -f \"$p/SingletonLock\"' TERM\n", "", Sonra::Kapanis},
      {"still starting at the quit", "trap '" + SIL + "; exit 0' TERM\n", "trap '' TERM\nsleep 0.3\n", Sonra::Kapanis},
      {"died and replaced before the quit", "trap '" + SIL + "; rm -rf \"$d\"; exit 0' TERM\n", "", Sonra::OlupYerineGelen},
      {"died while the opener runs on", "", "", Sonra::OlupKalan},
  };
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    ortak::test::GeciciKlasor k;
    const auto kayit = k.yol() / "tekiller";
    auto betik = k.yol() / "chromium";
    ASSERT_TRUE(sahte_tarayici_yaz(
        betik, "for a; do case \"$a\" in --user-data-dir=*) p=\"${a#--user-data-dir=}\";; esac; done\n"
               "mkdir -p \"$p\"\n" + d.once +
               "d=$(mktemp -d '" + (ortak::gecici_klasor() / "org.chromium.Chromium.XXXXXX").string() + "')\n"
               "echo \"$d\" >> '" + kayit.string() + "'\n"
               "ln -sfn \"$(cat /proc/sys/kernel/hostname)-$$\" \"$p/SingletonLock\"\n"
               "ln -sfn \"$d/SingletonSocket\" \"$p/SingletonSocket\"\n"
               "ln -sfn 1234 \"$p/SingletonCookie\"\n" + d.govde +
               "touch \"$p/hazir-$$\"\n"
               "while :; do sleep 0.05; done\n"));
    const auto profil = k.yol() / "tarayici" / "profil";
    auto hazir = [&] {
      std::error_code e;
      auto kilit = std::filesystem::read_symlink(profil / "SingletonLock", e).string();
      auto pid = kilit.substr(kilit.rfind('-') + 1);
      return !e && std::filesystem::exists(profil / ("hazir-" + pid)) ? std::stoi(pid) : 0;
    };
    auto tekiller = [&] {
      std::vector<std::filesystem::path> r;
      std::istringstream s(ortak::dosya_oku(kayit).value_or(""));
      for (std::string satir; std::getline(s, satir);) r.push_back(satir);
      return r;
    };
    {
      TarayiciAcici a(k.yol() / "tarayici", {true, betik, false},
                      {std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
      a.ac(durum(), ADRES, 1);
      if (d.sonra != Sonra::Kapanis || d.once.empty()) {
        pid_t ilk = 0;
        ASSERT_TRUE(ortak::test::bekle([&] { return (ilk = hazir()) != 0; }));
        if (d.sonra != Sonra::Kapanis) {
          // As with its X server: gone at once, cleaning up nothing.
          ::kill(-ilk, SIGKILL);
          ASSERT_TRUE(ortak::test::bekle([&] { return !sistem::surec_yasiyor(ilk); }));
        }
        if (d.sonra == Sonra::OlupYerineGelen) {
          a.ac(durum(), ADRES, 2);
          ASSERT_TRUE(ortak::test::bekle([&] { return hazir() != 0 && hazir() != ilk; }));
        }
        if (d.sonra == Sonra::OlupKalan) {
          ASSERT_EQ(tekiller().size(), 1u);
          EXPECT_TRUE(ortak::test::bekle([&] { return !std::filesystem::exists(tekiller()[0]); }))
              << "gone while the opener runs on";
        }
      }
      a.kapat();
    }
    for (auto& t : tekiller()) {
      EXPECT_FALSE(std::filesystem::exists(t)) << t;
      std::error_code e;
      std::filesystem::remove_all(t, e);
    }
  }
}

// Whether process `pid` ignores SIGTERM: its shell has set its trap.
bool terim_duymaz(pid_t pid) {
  auto durum = ortak::dosya_oku("/proc/" + std::to_string(pid) + "/status").value_or("");
  auto i = durum.find("SigIgn:");
  return i != std::string::npos && (std::stoull(durum.substr(i + 7), nullptr, 16) >> (SIGTERM - 1) & 1);
}

// A copy that takes the data folder over ends the browser an earlier copy left running on the
// profile (here one deaf to SIGTERM, which has to be killed), and removes what that copy left: the
// killed browser's singleton and the forwarding files; nothing else of the folder. A lock left by a
// crash that names another user's live process carrying the profile's argument is stale at once:
// no process of another user is the browser of this owner-only profile, nor ours to signal. So is
// the lock of a launch's browser that went once another user's process has its number.
TEST(OncekiKopya, TarayicisiBitirilirKalintilariSilinir) {
  struct Durum {
    const char* ad;
    bool baskasinin;  // the process the lock names runs as another user
    bool devral;      // taken over at start; else cleared after a launch's browser `pid` went
  } durumlar[] = {
      {"an earlier copy's browser", false, true},
      {"another user's process with the profile's argument, at start", true, true},
      {"another user's process with the profile's argument, on a launch's number", true, false},
  };
  std::optional<std::string> atlanan;
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    if (auto engel = sistem::test::baska_kullanici_engeli(); d.baskasinin && engel) {
      atlanan = *engel;
      continue;
    }
    ortak::test::GeciciKlasor k;
    const auto klasor = k.yol() / "tarayici";
    const auto profil = klasor / "profil";
    ASSERT_TRUE(ortak::klasor_olustur(profil));
    std::vector<std::string> a = {"-c", "trap '' TERM; while :; do sleep 0.05; done", "sh",
                                  "--user-data-dir=" + profil.string()};
    std::filesystem::path program = "/bin/sh";
    if (d.baskasinin) {
      const auto kullanici = std::to_string(sistem::test::BASKA_KULLANICI);
      a.insert(a.begin(), {"--reuid=" + kullanici, "--regid=" + kullanici, "--clear-groups", "--", program.string()});
      program = "/usr/bin/setpriv";
    }
    auto surec = sistem::SahipliSurec::baslat(program, a);
    ASSERT_TRUE(surec);
    const pid_t pid = surec->pid();
    ASSERT_TRUE(ortak::test::bekle([&] { return terim_duymaz(pid); }));
    // What Chromium leaves when it is killed: its links and its folder in the temporary folder.
    auto sablon = (ortak::gecici_klasor() / "org.chromium.Chromium.XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(sablon.data()));
    const std::filesystem::path tekil = sablon;
    char makine[256] = {};
    ASSERT_EQ(::gethostname(makine, sizeof makine - 1), 0);
    std::filesystem::create_symlink(std::string(makine) + "-" + std::to_string(pid), profil / "SingletonLock");
    std::filesystem::create_symlink(tekil / "SingletonSocket", profil / "SingletonSocket");
    std::filesystem::create_symlink("1234", profil / "SingletonCookie");
    for (auto ad : {"ac-1-1.html", "ac-2-7.html", "tarayici.log"}) ASSERT_TRUE(ortak::atomik_yaz(klasor / ad, "x"));
    EXPECT_EQ(profil_tarayicisi(profil), d.baskasinin ? std::nullopt : std::optional(pid));

    if (d.devral)
      onceki_kopyadan_devral(klasor, std::chrono::milliseconds(300));
    else
      tekil_kalintilari_sil(profil, pid);
    EXPECT_EQ(sistem::surec_yasiyor(pid), d.baskasinin) << (d.baskasinin ? "signalled" : "runs on");
    for (auto ad : {"SingletonLock", "SingletonSocket", "SingletonCookie"})
      EXPECT_FALSE(std::filesystem::is_symlink(profil / ad)) << ad;
    EXPECT_FALSE(std::filesystem::exists(tekil));
    EXPECT_EQ(std::filesystem::exists(klasor / "ac-1-1.html"), !d.devral);
    EXPECT_EQ(std::filesystem::exists(klasor / "ac-2-7.html"), !d.devral);
    EXPECT_TRUE(std::filesystem::exists(klasor / "tarayici.log"));
    std::error_code e;
    std::filesystem::remove_all(tekil, e);
    surec->sonlandir(std::chrono::milliseconds(10));
  }
  if (atlanan) GTEST_SKIP() << *atlanan;
}

// The opener over a private folder passes every call to the opener inside it: with a refused data
// folder the panel's focus (`odakla`) used to stop there.
TEST(GeciciKlasordeAcici, HerCagriIcindekineGider) {
  test::KayitliAcici* ic = nullptr;
  std::filesystem::path verilen;
  auto a = GeciciKlasordeAcici::kur([&](const std::filesystem::path& k) {
    verilen = k;
    auto p = std::make_unique<test::KayitliAcici>(true);
    ic = p.get();
    return p;
  });
  ASSERT_TRUE(a) << a.error().mesaj;
  auto klasor = static_cast<GeciciKlasordeAcici&>(**a).klasor();
  EXPECT_EQ(verilen, klasor);
  EXPECT_EQ(std::filesystem::status(klasor).permissions(), std::filesystem::perms::owner_all);
  auto d = durum();
  EXPECT_TRUE((*a)->saklar());
  (*a)->acilacak(d, 1);
  (*a)->ac(d, ADRES, 1);
  (*a)->degisti(d);
  (*a)->odakla(3);
  (*a)->bitti(3, 1);
  (*a)->kapat();
  ASSERT_EQ(ic->acilislar().size(), 1u);
  EXPECT_EQ(ic->acilislar()[0].adres, ADRES);
  EXPECT_EQ(ic->degisenler().size(), 1u);
  EXPECT_EQ(ic->odaklananlar(), std::vector<std::uint64_t>{3});
  EXPECT_EQ(ic->bitenler(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 1}}));
  EXPECT_EQ(ic->kapatilma(), 1);
  a->reset();
  EXPECT_FALSE(std::filesystem::exists(klasor));
}

TEST(TarayiciAcici, EkranYoksaAdresBirKezYazilir) {
  ortak::test::GeciciKlasor k;
  TarayiciAcici a(k.yol() / "tarayici", {false, std::nullopt, false});
  ::testing::internal::CaptureStdout();
  a.ac(durum(), ADRES, 1);
  a.ac(durum(), ADRES, 2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "menu penceresi: " + ADRES + "\n");
  EXPECT_FALSE(std::filesystem::exists(k.yol() / "tarayici"));
}

}  // namespace
}  // namespace masaustu
