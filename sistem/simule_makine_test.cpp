/*
 * Tests the simulated machine through its device tree and display outputs, in a temporary folder
 * with a fake clock that is moved by hand. The fixture installs a virtual display device from
 * driver files it writes; the tests then check when outputs appear, their names, positions and
 * modes, mode-change results and delays, driver store reuse and device tree errors. Other tests
 * share the state folder across machine objects and threads, and check corrupt or non-UTF-8 state
 * and refusal of links in place of the folder, state file or lock file.
 */
#include "sistem/simule_makine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "ortak/utf8.hpp"
#include "sistem/simule_aygit_agaci.hpp"
#include "sistem/simule_ekran_sistemi.hpp"

using namespace sistem;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Gorunen = std::vector<std::pair<std::string, Dikdortgen>>;

// A list of hardware ids in one buffer: each id ends in a null and the list ends in an extra null.
const std::u16string SANAL_KIMLIK = std::u16string(u"Root\\MttVDD") + u'\0' + u'\0';

// Builds a settings file whose resolutions are the given lines from kip_satiri.
std::string ayarlar(std::string_view kipler) {
  return fmt::format("<vdd_settings>\n  <resolutions>\n{}  </resolutions>\n</vdd_settings>\n", kipler);
}

std::string kip_satiri(int w, int h, int hz) {
  return fmt::format("    <resolution><width>{}</width><height>{}</height><refresh_rate>{}</refresh_rate></resolution>\n",
                     w, h, hz);
}

struct Makine : ::testing::Test {
  ortak::test::GeciciKlasor klasor;
  ortak::SahteSaat saat;
  SimuleMakine makine{klasor.yol() / "makine", saat};
  SimuleAygitAgaci aygitlar{makine};
  SimuleEkranSistemi ekranlar{makine};

  // Writes the driver's files and settings, creates the device and installs the driver on it.
  std::string sanal_ekran_kur(const std::string& ayar = ayarlar(kip_satiri(2560, 1600, 120))) {
    // The driver's folder is made on the machine's C: drive so the INF and settings file can be
    // written there.
    fs::create_directories(makine.yerel_yol("C:\\VirtualDizovedDriver"));
    EXPECT_TRUE(ortak::atomik_yaz(makine.yerel_yol("C:\\VirtualDizovedDriver\\MttVDD.inf"), "inf"));
    EXPECT_TRUE(ortak::atomik_yaz(makine.yerel_yol(SimuleMakine::SURUCU_AYAR_DOSYASI), ayar));
    EXPECT_TRUE(aygitlar.kok_aygit_olustur("Dizoved", "Virtual Dizoved Driver", SANAL_KIMLIK));
    EXPECT_TRUE(aygitlar.surucu_guncelle("Root\\MttVDD", "C:\\VirtualDizovedDriver\\MttVDD.inf"));
    // The newest display device, last in the list, is the one just created.
    return aygitlar.ekran_aygitlari()->back().kimlik;
  }
  Gorunen gorunen() {
    Gorunen r;
    auto liste = ekranlar.cikislar();
    for (auto& c : liste.value()) {
      // Every output name must come back as a full 32-unit buffer.
      EXPECT_EQ(c.ad.size(), 32u);
      r.emplace_back(ortak::utf16_oku(c.ad.substr(0, c.ad.find(u'\0'))), c.masaustu);
    }
    return r;
  }
};

}  // namespace

namespace sistem {
// Lets gtest print rectangles in failure messages as (left,top)-(right,bottom).
void PrintTo(const Dikdortgen& d, std::ostream* o) { *o << fmt::format("({},{})-({},{})", d.sol, d.ust, d.sag, d.alt); }
}  // namespace sistem

TEST_F(Makine, YeniMakineTekEkranli) {
  EXPECT_EQ(gorunen(), (Gorunen{{"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}}}));
  EXPECT_EQ(ekranlar.birincil_boyut(), std::make_pair(1920, 1080));
  auto a = aygitlar.ekran_aygitlari();
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), 1u);
  EXPECT_TRUE(a->front().donanim_kimligi->starts_with(u"PCI\\VEN_1234&DEV_1111&SUBSYS_11001AF4&REV_02"));
}

TEST_F(Makine, SanalEkranBelirirVeAdiniKorur) {
  auto kimlik = sanal_ekran_kur();
  // appears only after the start delay, at the size of the settings file, right of the others
  saat.ilerlet(499ms);
  EXPECT_EQ(gorunen().size(), 1u);
  saat.ilerlet(1ms);
  // The new output sits right of DISPLAY1 at x 1920, with the settings file's 2560×1600, so it
  // ends at 4480.
  EXPECT_EQ(gorunen(), (Gorunen{{"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}}, {"\\\\.\\DISPLAY2", {1920, 0, 4480, 1600}}}));
  EXPECT_EQ(ekranlar.cikislar()->back().hz, 120u);
  EXPECT_EQ(ekranlar.sanal_masaustu(), (Dikdortgen{0, 0, 4480, 1600}));

  ASSERT_TRUE(aygitlar.etkinlestir(kimlik, false));
  // A disabled device shows no output.
  EXPECT_EQ(gorunen().size(), 1u);
  // the settings of the next start count, the name stays
  ASSERT_TRUE(ortak::atomik_yaz(makine.yerel_yol(SimuleMakine::SURUCU_AYAR_DOSYASI), ayarlar(kip_satiri(800, 600, 30))));
  ASSERT_TRUE(aygitlar.etkinlestir(kimlik, true));
  saat.ilerlet(500ms);
  // After the restart 800×600 from the new settings shows under the kept name DISPLAY2, again at x
  // 1920.
  EXPECT_EQ(gorunen().back(), std::make_pair(std::string("\\\\.\\DISPLAY2"), Dikdortgen{1920, 0, 2720, 600}));

  // enabling an enabled device does not restart it
  ASSERT_TRUE(aygitlar.etkinlestir(kimlik, true));
  // Had it restarted, its output would vanish for the appearance delay and only one output would
  // show.
  EXPECT_EQ(gorunen().size(), 2u);
}

TEST_F(Makine, KipDegisikligi) {
  // Two offered modes, so a full change to 1280×800 at 60 Hz can be accepted.
  sanal_ekran_kur(ayarlar(kip_satiri(2560, 1600, 120) + kip_satiri(1280, 800, 60)));
  saat.ilerlet(1s);
  // Moves the output to -1280,100 and asks for 1280×800 at 60 Hz; the expected result is
  // {-1280,100,0,900}.
  const Kip tam{KIP_KONUM | KIP_GENISLIK | KIP_YUKSEKLIK | KIP_HZ, -1280, 100, 1280, 800, 60};
  struct Durum { const char* neden; std::u16string ad; Kip kip; std::int32_t sonuc; Dikdortgen sonra; };
  // Each case expects a result code and the virtual output's rectangle afterwards; a refused
  // change leaves {1920,0,4480,1600}.
  for (auto& d : std::vector<Durum>{
           {"sunulmayan kip", u"\\\\.\\DISPLAY2", {KIP_GENISLIK, 0, 0, 1000, 0, 0}, KIP_GECERSIZ, {1920, 0, 4480, 1600}},
           {"bilinmeyen çıkış", u"\\\\.\\DISPLAY9", tam, KIP_HATALI_PARAMETRE, {1920, 0, 4480, 1600}},
           {"yalnızca konum", u"\\\\.\\display2", {KIP_KONUM, 0, -1600, 0, 0, 0}, KIP_BASARILI, {0, -1600, 2560, 0}},
           {"sunulan kip", u"\\\\.\\DISPLAY2", tam, KIP_BASARILI, {-1280, 100, 0, 900}},
       }) {
    EXPECT_EQ(ekranlar.kip_degistir(d.ad, d.kip), d.sonuc) << d.neden;
    EXPECT_EQ(gorunen().back().second, d.sonra) << d.neden;
  }
  // The accepted full change also set the rate.
  EXPECT_EQ(ekranlar.cikislar()->back().hz, 60u);

  // a fixed screen moves too
  EXPECT_EQ(ekranlar.kip_degistir(u"\\\\.\\DISPLAY1", {KIP_KONUM, 0, 0, 0, 0, 0}), KIP_BASARILI);

  // the machine can refuse every change, and can show an accepted one late
  ASSERT_TRUE(makine.degistir([](MakineDurumu& d) -> ortak::Sonuc<> {
    // While kip_sonucu is not 0, every change returns that code.
    d.ayarlar.kip_sonucu = -2;
    return {};
  }));
  EXPECT_EQ(ekranlar.kip_degistir(u"\\\\.\\DISPLAY2", tam), -2);
  ASSERT_TRUE(makine.degistir([](MakineDurumu& d) -> ortak::Sonuc<> {
    // The designated initializer resets every setting to its default except kip_ms, so kip_sonucu
    // goes back to 0.
    d.ayarlar = {.kip_ms = 300};
    return {};
  }));
  // the size alone is not offered at the current 60 Hz
  EXPECT_EQ(ekranlar.kip_degistir(u"\\\\.\\DISPLAY2", {KIP_GENISLIK | KIP_YUKSEKLIK, 0, 0, 2560, 1600, 0}), KIP_GECERSIZ);
  EXPECT_EQ(ekranlar.kip_degistir(u"\\\\.\\DISPLAY2", {KIP_KONUM | KIP_GENISLIK | KIP_YUKSEKLIK | KIP_HZ, 1920, 0, 2560, 1600, 120}),
            KIP_BASARILI);
  // With a 300 ms mode delay the old rectangle still shows at 299 ms, and the new one shows from
  // 300.
  saat.ilerlet(299ms);
  EXPECT_EQ(gorunen().back().second, (Dikdortgen{-1280, 100, 0, 900}));
  saat.ilerlet(1ms);
  EXPECT_EQ(gorunen().back().second, (Dikdortgen{1920, 0, 4480, 1600}));
}

TEST_F(Makine, AygitAgaciHatalari) {
  // With no INF on the drive the update fails with the file-not-found text.
  auto r = aygitlar.surucu_guncelle("Root\\MttVDD", "C:\\VirtualDizovedDriver\\MttVDD.inf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "The system cannot find the file specified.");
  fs::create_directories(makine.yerel_yol("C:\\D"));
  ASSERT_TRUE(ortak::atomik_yaz(makine.yerel_yol("C:\\D\\MttVDD.inf"), "inf"));
  // With the INF there but no device carrying that hardware id, the error names the missing
  // device.
  r = aygitlar.surucu_guncelle("Root\\MttVDD", "C:\\D\\MttVDD.inf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "The specified device instance handle does not correspond to a present device.");
  EXPECT_FALSE(aygitlar.etkinlestir("ROOT\\DISPLAY\\0099", true));
  EXPECT_FALSE(aygitlar.kaldir("ROOT\\DISPLAY\\0099"));
  // The failed updates must not have added a package to the driver store.
  EXPECT_TRUE(makine.oku()->paketler.empty());
}

TEST_F(Makine, SurucuDeposu) {
  ASSERT_TRUE(makine.degistir([](MakineDurumu& d) -> ortak::Sonuc<> {
    // An existing oem0.inf means the virtual display driver's package gets the next published
    // name, oem1.inf.
    d.paketler.push_back({"oem0.inf", "other.inf", "", ""});
    return {};
  }));
  sanal_ekran_kur();
  // installing the same INF again reuses its package
  ASSERT_TRUE(aygitlar.surucu_guncelle("ROOT\\MTTVDD", "C:\\VirtualDizovedDriver\\MttVDD.inf"));
  auto d = makine.oku();
  // The second install, with the hardware id in other case, adds no third package.
  ASSERT_EQ(d->paketler.size(), 2u);
  EXPECT_EQ(d->paketler[1].yayim_adi, "oem1.inf");
  EXPECT_EQ(d->paketler[1].ozgun_ad, "mttvdd.inf");
  EXPECT_EQ(d->aygitlar.back().surucu, "oem1.inf");
}

TEST_F(Makine, UzunDonanimKimligiOkunamaz) {
  // 250 units plus the ids following them exceed the enumeration's buffer, so this device's
  // hardware id reads as unavailable.
  std::u16string uzun(250, u'A');
  uzun += u'\0';
  uzun += std::u16string(u"Root\\MttVDD") + u'\0' + u'\0';
  ASSERT_TRUE(aygitlar.kok_aygit_olustur("x", "x", uzun));
  ASSERT_TRUE(aygitlar.kok_aygit_olustur("y", "y", SANAL_KIMLIK));
  auto a = aygitlar.ekran_aygitlari();
  ASSERT_EQ(a->size(), 3u);
  // Index 0 is the graphics adapter of a fresh machine, so index 1 is the long-id device.
  EXPECT_FALSE((*a)[1].donanim_kimligi);
  EXPECT_EQ((*a)[2].donanim_kimligi, SANAL_KIMLIK);
}

TEST_F(Makine, DurumKlasordeYasar) {
  auto kimlik = sanal_ekran_kur();
  // A second machine object on the same folder sees the first one's devices, and its removal shows
  // through the first.
  SimuleMakine baska(makine.klasor(), saat);
  SimuleAygitAgaci baska_aygitlar(baska);
  EXPECT_EQ(baska_aygitlar.ekran_aygitlari()->back().kimlik, kimlik);
  ASSERT_TRUE(baska_aygitlar.kaldir(kimlik));
  EXPECT_EQ(aygitlar.ekran_aygitlari()->size(), 1u);
}

TEST_F(Makine, EszamanliDegisikliklerKaybolmaz) {
  std::vector<std::thread> t;
  for (int i = 0; i < 8; ++i)
    t.emplace_back([&] {
      SimuleMakine m(makine.klasor(), saat);
      SimuleAygitAgaci a(m);
      for (int k = 0; k < 25; ++k) (void)a.kok_aygit_olustur("x", "x", SANAL_KIMLIK);
    });
  for (auto& x : t) x.join();
  auto d = makine.oku();
  // 200 new devices plus the fresh machine's graphics adapter.
  ASSERT_EQ(d->aygitlar.size(), 1u + 200u);
  EXPECT_EQ(d->aygitlar.back().kimlik, "ROOT\\DISPLAY\\0199");
}

TEST_F(Makine, BozukDurumDosyasi) {
  fs::create_directories(makine.klasor());
  // Writes text that is not valid JSON as the state file.
  ASSERT_TRUE(ortak::atomik_yaz(makine.klasor() / "makine.json", "{bozuk"));
  auto r = ekranlar.cikislar();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().mesaj.starts_with("makine durumu okunamadı: ")) << r.error().mesaj;
  EXPECT_FALSE(aygitlar.kok_aygit_olustur("x", "x", SANAL_KIMLIK));
  // birincil_boyut reports a read error as a 0×0 size.
  EXPECT_EQ(ekranlar.birincil_boyut(), std::make_pair(0, 0));
}

TEST_F(Makine, UTF8OlmayanMetinSaklanmaz) {
  // The byte 0xFF is not valid UTF-8, so saving the state fails and the device is not kept.
  auto r = aygitlar.kok_aygit_olustur("a\xFF", "x", SANAL_KIMLIK);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().mesaj.starts_with("makine durumu yazılamadı: ")) << r.error().mesaj;
  EXPECT_EQ(aygitlar.ekran_aygitlari()->size(), 1u);
}

// Nothing of the machine's is read or written through a link: not its lock or state file (whoever
// opens the folder), and not the folder itself when it lives inside a folder of the program's own.
// A machine that cannot be read so gets nothing written into its folder either.
TEST(MakineBaglanti, BaglantiIzlenmez) {
  ortak::test::GeciciKlasor k;
  ortak::SahteSaat saat;
  auto hedef = k.yol() / "hedef";
  fs::create_directories(hedef);
  // Sets up a real machine with one task, so a change reaching it through a link would show as a
  // cleared task list.
  ASSERT_TRUE(SimuleMakine(hedef, saat).degistir([](MakineDurumu& d) -> ortak::Sonuc<> {
    d.gorevler.push_back({.ad = "Ravez Oduvavi"});
    return {};
  }));
  // The lock file is removed so the target folder holds only makine.json, and any file made later
  // shows up.
  fs::remove(hedef / "kilit");
  auto metin = ortak::dosya_oku(hedef / "makine.json").value();
  auto degistir = [](SimuleMakine& m) {
    return m.degistir([](MakineDurumu& d) -> ortak::Sonuc<> {
      d.gorevler.clear();
      return {};
    });
  };
  struct Durum {
    const char* ad;
    std::function<fs::path()> kur;  // the machine's folder
    Baglanti baglanti;
  } durumlar[] = {
      {"the folder is a link",
       [&] {
         // The machine's folder itself is a link, refused because the machine is opened with
         // Baglanti::Izlenmez.
         fs::create_directory_symlink(hedef, k.yol() / "makine");
         return k.yol() / "makine";
       },
       Baglanti::Izlenmez},
      {"the state file is a link",
       [&] {
         fs::create_directories(k.yol() / "m2");
         // The folder is real and may be followed, but its state file is a link to the real one.
         fs::create_symlink(hedef / "makine.json", k.yol() / "m2" / "makine.json");
         return k.yol() / "m2";
       },
       Baglanti::Izlenir},
      {"the lock file is a link",
       [&] {
         fs::create_directories(k.yol() / "m3");
         (void)ortak::atomik_yaz(k.yol() / "m3" / "makine.json", metin);
         // The state file is a real copy, so only the link in place of the lock file can cause the
         // refusal.
         fs::create_symlink(hedef / "kilit", k.yol() / "m3" / "kilit");
         return k.yol() / "m3";
       },
       Baglanti::Izlenir},
  };
  auto girdiler = [](const fs::path& klasor) {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(klasor)) r.push_back(e.path().filename().string());
    std::ranges::sort(r);
    return r;
  };
  for (auto& d : durumlar) {
    const auto klasor = d.kur();
    const auto once = girdiler(klasor);
    SimuleMakine m(klasor, saat, d.baglanti);
    // Each case must refuse both reading and changing, with the read error's prefix.
    auto okunan = m.oku();
    ASSERT_FALSE(okunan) << d.ad;
    EXPECT_TRUE(okunan.error().mesaj.starts_with("makine durumu okunamadı: ")) << okunan.error().mesaj;
    auto r = degistir(m);
    ASSERT_FALSE(r) << d.ad;
    EXPECT_TRUE(r.error().mesaj.starts_with("makine durumu okunamadı: ")) << r.error().mesaj;
    std::vector<std::string> hedefte;
    for (auto& e : fs::directory_iterator(hedef)) hedefte.push_back(e.path().filename().string());
    // The target still holds only its state file, so no lock file was made through the link.
    EXPECT_EQ(hedefte, std::vector<std::string>{"makine.json"}) << d.ad << ": nothing made in the link's target";
    EXPECT_EQ(girdiler(klasor), once) << d.ad << ": nothing made in the machine's folder (not even its lock)";
    EXPECT_EQ(ortak::dosya_oku(hedef / "makine.json").value_or(""), metin) << d.ad;
  }
  // A folder of the user's naming may be a link (RAVEZ_SANAL_MAKINE).
  SimuleMakine izlenen(k.yol() / "makine", saat);
  // With the default Baglanti::Izlenir the same linked folder opens, and its one task shows that
  // the refused changes cleared nothing.
  ASSERT_TRUE(izlenen.oku());
  EXPECT_EQ(izlenen.oku()->gorevler.size(), 1u);
}
