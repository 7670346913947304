#include "app/kabuk/giris.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "ekran-win/gorev.hpp"
#include "ekran-win/sanal.hpp"
#include "ekran-win/test/sanal_makine.hpp"
#include "ortak/dosya.hpp"
#include "ortak/saat.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/test/bekle.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "ortak/test/geri_donus.hpp"
#include "sistem/test/arac_klasoru.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;

// A simulated machine of the test's own with the stand-in tools, and an installed program whose
// folder holds the driver's files.
struct GirisDuzeni {
  ortak::test::GeciciKlasor klasor;
  ortak::SahteSaat saat;
  fs::path program = klasor.yol() / "program" / "dovuv-avuzora-vuve";
  std::shared_ptr<PlatformHizmetleri> hizmetler =
      std::make_shared<PlatformHizmetleri>(klasor.yol() / "makine", sistem::test::arac_klasoru(), saat);
  fs::path veri_yolu = klasor.yol() / "veri";
  std::ostringstream hata;

  GirisDuzeni() {
    fs::create_directories(program.parent_path());
    ekranwin::test::vdd_klasoru_yaz(program.parent_path());
  }
  GirisAyari ayar(std::vector<std::string> argumanlar) {
    GirisAyari a;
    a.argumanlar = {program.string()};
    a.argumanlar.insert(a.argumanlar.end(), argumanlar.begin(), argumanlar.end());
    a.veri = [this] { return veri(); };
    a.hizmetler = [h = hizmetler](const VeriKlasoru&) -> ortak::Sonuc<std::shared_ptr<PlatformHizmetleri>> {
      return h;
    };
    a.program_yolu = [p = program]() -> ortak::Sonuc<fs::path> { return p; };
    a.yonetici_mi = [] { return true; };
    a.hata_akisi = &hata;
    return a;
  }
  VeriKlasoru veri() const { return {veri_yolu, VeriKilidi::ac(veri_yolu)}; }
  const ekranwin::Hizmetler& h() const { return hizmetler->hizmetler(); }
  sistem::MakineDurumu makine() const {
    return sistem::SimuleMakine(klasor.yol() / "makine", saat).oku().value_or(sistem::MakineDurumu::yeni());
  }
  std::vector<std::string> gorevler() const {
    std::vector<std::string> r;
    for (auto& g : makine().gorevler) r.push_back(g.ad);
    return r;
  }
  std::uint32_t yonetici_calistirmalari() const {
    for (auto& g : makine().gorevler)
      if (g.ad == ekranwin::YONETICI_GOREVI) return g.calistirmalar;
    return 0;
  }
};

const std::vector<std::string> IKI_GOREV{std::string(ekranwin::YONETICI_GOREVI), std::string(ekranwin::GIRIS_GOREVI)};

// Only an exact switch as the first argument is an install mode; a failure is one line on standard
// error and exit code 1, and a failed driver installation creates no task.
TEST(Giris, KurulumModu) {
  using Ayarla = std::function<void(GirisDuzeni&, GirisAyari&)>;
  struct Durum {
    const char* ad;
    std::vector<std::string> argumanlar;
    Ayarla ayarla;
    KurulumSonucu beklenen;
    std::string hata_satiri;
    std::vector<std::string> gorevler;
    bool surucu;
  } durumlar[] = {
      {"no argument", {}, {}, {false, 0}, "", {}, false},
      {"--kur", {"--kur"}, {}, {true, 0}, "", IKI_GOREV, true},
      {"--kur, later arguments not looked at", {"--kur", "--kaldir"}, {}, {true, 0}, "", IKI_GOREV, true},
      {"other letter case", {"--KUR"}, {}, {false, 0}, "", {}, false},
      {"more text after the switch", {"--kur=x"}, {}, {false, 0}, "", {}, false},
      {"switch as the second argument", {"usb-kur", "--kur"}, {}, {false, 0}, "", {}, false},
      {"--kaldir on an empty machine", {"--kaldir"}, {}, {true, 0}, "", {}, false},
      {"no driver files",
       {"--kur", "--cihaz-ekle"},
       [](GirisDuzeni& d, GirisAyari&) { fs::remove_all(d.program.parent_path() / "vdd"); },
       {true, 1},
       "--kur: MttVDD.inf kopyalanamadı: No such file or directory\n",
       {},
       false},
      {"own path unknown",
       {"--kur"},
       [](GirisDuzeni&, GirisAyari& a) {
         a.program_yolu = []() -> ortak::Sonuc<fs::path> { return ortak::hata("No such file or directory"); };
       },
       {true, 1},
       "--kur: No such file or directory\n",
       {},
       false},
      {"path without a folder",
       {"--kur"},
       [](GirisDuzeni&, GirisAyari& a) {
         a.program_yolu = []() -> ortak::Sonuc<fs::path> { return fs::path("dovuv-avuzora-vuve"); };
       },
       {true, 1},
       "--kur: klasör yok\n",
       {},
       false},
      {"no machine",
       {"--kaldir"},
       [](GirisDuzeni&, GirisAyari& a) {
         a.hizmetler = [](const VeriKlasoru&) -> ortak::Sonuc<std::shared_ptr<PlatformHizmetleri>> {
           return ortak::hata("veri klasörü bulunamadı");
         };
       },
       {true, 1},
       "--kaldir: veri klasörü bulunamadı\n",
       {},
       false},
  };
  for (auto& d : durumlar) {
    GirisDuzeni g;
    auto a = g.ayar(d.argumanlar);
    if (d.ayarla) d.ayarla(g, a);
    EXPECT_EQ(kurulum_modu(a, g.veri()), d.beklenen) << d.ad;
    EXPECT_EQ(g.hata.str(), d.hata_satiri) << d.ad;
    EXPECT_EQ(g.gorevler(), d.gorevler) << d.ad;
    EXPECT_EQ(ekranwin::surucu_kurulu_mu(g.h()), d.surucu) << d.ad;
  }
}

// `--kur` with the driver in place only makes the tasks anew (even from a path with no folder, which
// only the driver's installation needs); `--kaldir` removes both tasks and the driver.
TEST(Giris, KurTekrarVeKaldir) {
  GirisDuzeni g;
  ASSERT_EQ(kurulum_modu(g.ayar({"--kur"}), g.veri()), (KurulumSonucu{true, 0})) << g.hata.str();
  ASSERT_TRUE(ekranwin::giris_gorevi_ayarla(g.h(), false));
  auto aygitlar = g.makine().aygitlar.size();

  auto a = g.ayar({"--kur"});
  a.program_yolu = []() -> ortak::Sonuc<fs::path> { return fs::path("dovuv-avuzora-vuve"); };
  EXPECT_EQ(kurulum_modu(a, g.veri()), (KurulumSonucu{true, 0})) << g.hata.str();
  EXPECT_EQ(g.makine().aygitlar.size(), aygitlar);
  EXPECT_EQ(g.gorevler(), IKI_GOREV);
  EXPECT_TRUE(ekranwin::giris_gorevi_etkin_mi(g.h())) << "the logon task is enabled again";

  EXPECT_EQ(kurulum_modu(g.ayar({"--kaldir"}), g.veri()), (KurulumSonucu{true, 0})) << g.hata.str();
  EXPECT_TRUE(g.gorevler().empty());
  EXPECT_FALSE(ekranwin::surucu_kurulu_mu(g.h()));
  EXPECT_EQ(g.hata.str(), "");
}

// A machine whose state file is a link cannot be read: neither switch writes anything into its
// folder (not the driver's files, not the lock) before it refuses, and the link's target is left.
TEST(Giris, OkunamayanMakineyeKurulumYazmaz) {
  for (std::string anahtar : {"--kur", "--kaldir"}) {
    GirisDuzeni g;
    auto makine = g.klasor.yol() / "makine";
    auto hedef = g.klasor.yol() / "hedef.json";
    ASSERT_TRUE(ortak::atomik_yaz(hedef, "{}"));
    fs::create_directories(makine);
    fs::create_symlink(hedef, makine / "makine.json");
    EXPECT_EQ(kurulum_modu(g.ayar({anahtar}), g.veri()), (KurulumSonucu{true, 1})) << anahtar;
    EXPECT_EQ(g.hata.str(), anahtar + ": makine durumu okunamadı: sıradan bir dosya değil\n");
    std::vector<std::string> icinde;
    for (auto& e : fs::recursive_directory_iterator(makine))
      icinde.push_back(e.path().lexically_relative(makine).string());
    EXPECT_EQ(icinde, std::vector<std::string>{"makine.json"}) << anahtar;
    EXPECT_EQ(ortak::dosya_oku(hedef).value_or(""), "{}") << anahtar;
  }
}

// A bound socket that never listens: connecting to its port is refused, and no other test can take
// the port meanwhile.
struct KapaliPort : ortak::test::GeriDonusSoketi {
  KapaliPort() : GeriDonusSoketi(ortak::test::geri_donus_soketi(false)) {}
};

// The start sequence's order: install mode, then the hand-off to a running copy (before any
// elevation step), then the hand-over to the elevated task when not elevated, then the application.
TEST(Giris, BaslangicSirasi) {
  struct Durum {
    const char* ad;
    std::vector<std::string> argumanlar;
    bool calisan_kopya, yonetici, gorev_var;
    int kod;
    bool uygulama_calisti;
    std::uint32_t gorev_calistirmalari;
    std::vector<std::string> iletilen;
    bool baskasinin = false;  // the running copy is another user's
  } durumlar[] = {
      {"a running copy gets the request", {"--cihaz-ekle"}, true, false, true, 0, false, 0, {"cihaz-ekle"}},
      {"elevated: the application runs", {}, false, true, true, 7, true, 0, {}},
      {"not elevated: hands over to the task", {"--cihaz-ekle"}, false, false, true, 0, false, 1, {}},
      {"not elevated, no task: runs unelevated", {}, false, false, false, 7, true, 0, {}},
      {"an install mode comes before the running copy", {"--kaldir"}, true, false, true, 0, false, 0, {}},
      // Another user's program on the port used to get the request and the start ended with 0,
      // silently: it gets nothing, and the start says why and ends with 1, running nothing.
      {"another user's copy holds the port", {"--cihaz-ekle"}, true, false, true, 1, false, 0, {}, true},
  };
  for (auto& d : durumlar) {
    GirisDuzeni g;
    if (d.gorev_var) {
      ASSERT_TRUE(ekranwin::gorevleri_kur(g.h(), "/bin/true", false)) << d.ad;
    }
    std::mutex kilit;
    std::vector<std::string> iletilen;
    KapaliPort kapali;
    std::unique_ptr<TekOrnekDinleyici> dinleyici;
    auto a = g.ayar(d.argumanlar);
    a.tek_ornek_portu = kapali.port;
    if (d.calisan_kopya) {
      TekOrnekDinleyici::Ayar t;
      t.port = 0;
      dinleyici = TekOrnekDinleyici::baslat(
          [&](std::string_view e) {
            std::lock_guard k(kilit);
            iletilen.emplace_back(e);
          },
          t);
      ASSERT_TRUE(dinleyici) << d.ad;
      a.tek_ornek_portu = dinleyici->port();
    }
    a.yonetici_mi = [y = d.yonetici] { return y; };
    if (d.baskasinin) a.kullanici = ::geteuid() + 1;
    std::vector<std::string> bildirilen;
    a.baslatilamadi = [&](const std::string& neden) { bildirilen.push_back(neden); };
    bool calisti = false;
    EXPECT_EQ(giris(a,
                    [&](VeriKlasoru) {
                      calisti = true;
                      return 7;
                    }),
              d.kod)
        << d.ad;
    EXPECT_EQ(calisti, d.uygulama_calisti) << d.ad;
    EXPECT_EQ(g.yonetici_calistirmalari(), d.gorev_calistirmalari) << d.ad;
    if (!d.iletilen.empty())
      ortak::test::bekle([&] {
        std::lock_guard k(kilit);
        return !iletilen.empty();
      });
    dinleyici.reset();
    EXPECT_EQ(iletilen, d.iletilen) << d.ad;
    if (!d.baskasinin) {
      EXPECT_EQ(g.hata.str(), "") << d.ad << ": nothing is printed";
      EXPECT_TRUE(bildirilen.empty()) << d.ad;
      continue;
    }
    auto neden = fmt::format("127.0.0.1:{} portunu başka bir kullanıcının ({}) programı tutuyor", a.tek_ornek_portu,
                             ::geteuid());
    EXPECT_EQ(g.hata.str(), "Ravez Oduvavi başlatılamadı: " + neden + "\n") << d.ad;
    EXPECT_EQ(bildirilen, std::vector<std::string>{neden}) << d.ad;
  }
}

// A start whose data folder another copy holds tries the hand-off and the lock for ten seconds
// (on the test's clock): a copy that comes to answer takes the request, a lock that comes free
// starts the application with the folder held, and otherwise one line and exit code 1. Until then
// nothing in the folder is used: the machine's services are not even asked for.
TEST(Giris, KilitliVeriKlasoruBeklenir) {
  struct Durum {
    const char* ad;
    int birakilan_tur;  // the holder lets go after this many pauses (0: never)
    int cevaplanan_tur;  // a copy answers from this pause on (0: never)
    int kod;
    bool uygulama_calisti;
    std::size_t bekleme_sayisi;
    std::vector<std::string> iletilen;
    bool baskasinin = false;  // the copy that comes is another user's
  } durumlar[] = {
      {"the holder lets go", 3, 0, 7, true, 3, {}},
      {"a copy comes to answer", 0, 2, 0, false, 2, {"cihaz-ekle"}},
      {"in use for ten seconds", 0, 0, 1, false, 100, {}},
      {"another user's copy comes", 0, 2, 1, false, 2, {}, true},
  };
  for (auto& d : durumlar) {
    GirisDuzeni g;
    auto tutan = VeriKilidi::al(g.veri_yolu);
    ASSERT_TRUE(tutan) << d.ad;
    std::mutex kilit;
    std::vector<std::string> iletilen;
    auto kapali = std::make_unique<KapaliPort>();
    std::unique_ptr<TekOrnekDinleyici> dinleyici;
    auto a = g.ayar({"--cihaz-ekle"});
    a.tek_ornek_portu = kapali->port;
    std::size_t hizmet_istendi = 0;
    a.hizmetler = [&](const VeriKlasoru&) -> ortak::Sonuc<std::shared_ptr<PlatformHizmetleri>> {
      ++hizmet_istendi;
      return g.hizmetler;
    };
    a.saat = &g.saat;
    std::vector<std::chrono::milliseconds> beklemeler;
    a.uyu = [&](std::chrono::milliseconds s) {
      beklemeler.push_back(s);
      g.saat.ilerlet(s);
      if (static_cast<int>(beklemeler.size()) == d.birakilan_tur) tutan->birak();
      if (static_cast<int>(beklemeler.size()) == d.cevaplanan_tur) {
        auto port = kapali->port;
        kapali.reset();
        TekOrnekDinleyici::Ayar t;
        t.port = port;
        dinleyici = TekOrnekDinleyici::baslat(
            [&](std::string_view e) {
              std::lock_guard k(kilit);
              iletilen.emplace_back(e);
            },
            t);
        ASSERT_TRUE(dinleyici);
      }
    };
    if (d.baskasinin) a.kullanici = ::geteuid() + 1;
    std::vector<std::string> bildirilen;
    a.baslatilamadi = [&](const std::string& neden) { bildirilen.push_back(neden); };
    bool calisti = false, kilitli = false;
    EXPECT_EQ(giris(a,
                    [&](VeriKlasoru v) {
                      calisti = true;
                      kilitli = v.kilit && v.kilit->kilitli();
                      return 7;
                    }),
              d.kod)
        << d.ad;
    EXPECT_EQ(calisti, d.uygulama_calisti) << d.ad;
    EXPECT_EQ(kilitli, d.uygulama_calisti) << d.ad << ": the application holds the folder";
    EXPECT_EQ(beklemeler, std::vector<std::chrono::milliseconds>(d.bekleme_sayisi, KILIT_ARALIGI)) << d.ad;
    if (!d.iletilen.empty())
      ortak::test::bekle([&] {
        std::lock_guard k(kilit);
        return !iletilen.empty();
      });
    dinleyici.reset();
    EXPECT_EQ(iletilen, d.iletilen) << d.ad;
    EXPECT_EQ(hizmet_istendi, 0u) << d.ad << ": elevated, nothing asks the machine";
    auto neden = d.baskasinin
                     ? fmt::format("127.0.0.1:{} portunu başka bir kullanıcının ({}) programı tutuyor",
                                   a.tek_ornek_portu, ::geteuid())
                     : fmt::format("veri klasörü kullanılamıyor ({}): başka bir Ravez Oduvavi kullanıyor",
                                   g.veri_yolu.string());
    EXPECT_EQ(g.hata.str(), d.kod != 1 ? "" : (d.baskasinin ? "Ravez Oduvavi başlatılamadı: " : "") + neden + "\n")
        << d.ad;
    // Where a desktop user looks, too.
    EXPECT_EQ(bildirilen, d.kod == 1 ? std::vector<std::string>{neden} : std::vector<std::string>{}) << d.ad;
    EXPECT_TRUE(fs::is_empty(g.veri_yolu)) << d.ad << ": nothing written into the folder";
  }
}

// Not elevated and the data folder in use: the elevated task is not asked before the folder is
// this copy's (asking reads the simulated machine in it).
TEST(Giris, KilitBeklenirkenMakineSorulmaz) {
  GirisDuzeni g;
  ASSERT_TRUE(ekranwin::gorevleri_kur(g.h(), "/bin/true", false));
  auto tutan = VeriKilidi::al(g.veri_yolu);
  ASSERT_TRUE(tutan);
  KapaliPort kapali;
  auto a = g.ayar({});
  a.tek_ornek_portu = kapali.port;
  a.yonetici_mi = [] { return false; };
  a.saat = &g.saat;
  a.uyu = [&](std::chrono::milliseconds s) { g.saat.ilerlet(s); };
  EXPECT_EQ(giris(a, [](VeriKlasoru) { return 7; }), 1);
  EXPECT_EQ(g.yonetici_calistirmalari(), 0u);
}

}  // namespace
}  // namespace app
