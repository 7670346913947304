/*
 * Tests installing, removing, switching and bringing up the virtual display driver on a simulated
 * machine (SanalMakine). The machine logs each device, process and display call in order to
 * m.kayit and keeps time on a simulated clock. Pure helpers are checked by tables: the settings
 * XML, the hardware ID match, and the parsing of pnputil output. The fixture tests compare exact
 * call logs and file contents. They use each fake's bozucu field to make a named call fail, then
 * check the error text and how far the operation got before stopping.
 */
#include "ekran-win/sanal.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ekran/konum.hpp"
#include "ekran-win/test/sanal_makine.hpp"
#include "ortak/dosya.hpp"
#include "ortak/metin.hpp"

using namespace ekranwin;
using namespace ekranwin::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// This is the exact settings file an install writes: one monitor at 1920×1080 and 60 Hz. Tests
// compare it byte for byte, so any whitespace change here or in vdd_ayarlari breaks them.
std::string kurulum_ayarlari() {
  return "<?xml version='1.0' encoding='utf-8'?>\n"
         "<vdd_settings>\n"
         "  <monitors><count>1</count></monitors>\n"
         "  <gpu><friendlyname>default</friendlyname></gpu>\n"
         "  <global><g_refresh_rate>60</g_refresh_rate></global>\n"
         "  <resolutions>\n"
         "    <resolution><width>1920</width><height>1080</height><refresh_rate>60</refresh_rate></resolution>\n"
         "  </resolutions>\n"
         "  <options>\n"
         "    <CustomEdid>false</CustomEdid><PreventSpoof>false</PreventSpoof><EdidCeaOverride>false</EdidCeaOverride>\n"
         "    <HardwareCursor>true</HardwareCursor><SDR10bit>false</SDR10bit><HDRPlus>false</HDRPlus>\n"
         "    <logging>false</logging><debuglogging>false</debuglogging>\n"
         "  </options>\n"
         "</vdd_settings>\n";
}

// The device-tree calls of an install, as logged.
const std::string OLUSTUR = "olustur Dizoved / Virtual Dizoved Driver / Root\\MttVDD\\0\\0";
// The update names the .inf by its installed path in the driver folder, not by the source folder
// m.vdd.
const std::string GUNCELLE = "guncelle Root\\MttVDD C:\\VirtualDizovedDriver\\MttVDD.inf";

// Each test gets a fresh simulated machine.
struct SanalEkran : ::testing::Test {
  SanalMakine m;

  // Installs, then clears the log, so a test's Kayit expectations cover only the calls made after
  // the install.
  void kur() {
    ASSERT_TRUE(surucu_kur(m.h, m.vdd)) << "kurulum";
    m.kayit.clear();
  }
  // After recording a failure it returns an empty SimAygit, so the caller's field checks fail as
  // well rather than reading a missing value.
  sistem::SimAygit sanal_aygit() {
    auto a = m.sanal_aygit();
    if (!a) ADD_FAILURE() << "sanal aygıt yok";
    return a.value_or(sistem::SimAygit{});
  }
  // The default is a 2560×1600 @120 monitor to the right with no offset. It differs from the
  // 1920×1080 main screen, so a mixed-up size shows in the results.
  ortak::Sonuc<EkranBilgisi> hazirla(std::uint32_t w = 2560, std::uint32_t h = 1600, std::uint32_t hz = 120,
                                     ekran::Yerlesim yer = ekran::Yerlesim::Sag,
                                     std::optional<std::uint16_t> kayma = std::nullopt) {
    return sanal_ekrani_hazirla(m.h, w, h, hz, yer, kayma);
  }
  // Measured on the simulated clock, so waits and poll counts can be compared exactly.
  std::chrono::nanoseconds gecen(ortak::MonotonZaman bas) { return m.saat.monoton() - bas; }
};

}  // namespace

// For 1920×1080@60, vdd_ayarlari must produce exactly the install file; for other values it may
// differ only in those numbers.
TEST(VddAyarlari, DosyaBaytlari) {
  EXPECT_EQ(vdd_ayarlari(1920, 1080, 60), kurulum_ayarlari());
  // the refresh rate goes both into the global setting and into the one resolution
  using ortak::hepsini_degistir;
  // Replacing >60< catches both the global rate and the per-resolution rate, because each appears
  // as a bare element value. 1920 and 1080 each appear only once.
  auto beklenen = hepsini_degistir(
      hepsini_degistir(hepsini_degistir(kurulum_ayarlari(), ">1920<", ">2560<"), ">1080<", ">1600<"), ">60<", ">120<");
  EXPECT_EQ(vdd_ayarlari(2560, 1600, 120), beklenen);
  EXPECT_NE(beklenen.find("<g_refresh_rate>120</g_refresh_rate>"), std::string::npos);
  EXPECT_NE(beklenen.find("<refresh_rate>120</refresh_rate>"), std::string::npos);
}

// The property is a UTF-16 multi-string: strings separated by NUL and ended by a double NUL. It
// matches when any whole string equals the ID in any letter case. A missing terminator and a
// broken unit in another string are tolerated, but a broken unit inside the candidate string
// prevents the match.
TEST(DonanimKimligi, EslesmeKurallari) {
  using namespace std::string_literals;
  struct Durum { std::u16string ozellik; bool eslesir; const char* neden; };
  for (auto& d : std::vector<Durum>{
           {u"Root\\MttVDD\0\0"s, true, "tam"},
           {u"ROOT\\MTTVDD\0\0"s, true, "büyük harf"},
           {u"root\\mttvdd"s, true, "sonlandırıcısız"},
           {u"Root\\MttVDD0\0\0"s, false, "sonda fazladan karakter"},
           {u"Root\\MttVD\0\0"s, false, "eksik karakter"},
           {u"Root\\MttVDD \0\0"s, false, "sonda boşluk"},
           {u"Root/MttVDD\0\0"s, false, "başka ayraç"},
           {u"PCI\\VEN_1234\0Root\\MttVDD\0\0"s, true, "ikinci dize"},
           {u"\xD800\0Root\\MttVDD\0\0"s, true, "önünde bozuk birim"},
           {u"Root\\MttVDD\xD800\0\0"s, false, "bozuk birim dizenin parçası"},
           {u"\0Root\\MttVDD\0\0"s, true, "boş dizeden sonra"},
           {u""s, false, "boş"},
       })
    EXPECT_EQ(sanal_ekran_kimligi_mi(d.ozellik), d.eslesir) << d.neden;
}

// The value after each line's first colon is taken and trimmed. The driver's .inf name, in any
// letter case, is paired with the most recent non-empty package name before it, and each name is
// used at most once. Labels are never compared, so output in any language works.
TEST(PnputilCiktisi, SilinecekPaketler) {
  struct Durum { std::string cikti; std::vector<std::string> silinecek; const char* neden; };
  const std::string ingilizce =
      "Microsoft PnP Utility\r\n\r\n"
      "Published Name:     oem7.inf\r\nOriginal Name:      mttvdd.inf\r\nProvider Name:      MikeTheTech\r\n"
      "Class GUID:         {4d36e968-e325-11ce-bfc1-08002be10318}\r\n\r\n"
      "Published Name:     oem9.inf\r\nOriginal Name:      other.inf\r\n\r\n";
  for (auto& d : std::vector<Durum>{
           {ingilizce, {"oem7.inf"}, "yalnızca sürücünün ardından gelen ad"},
           {"Yayımlanan Ad:   oem3.inf\nÖzgün Ad:   MTTVDD.INF\n", {"oem3.inf"}, "başka dil, büyük harf, LF"},
           {"Published Name: OEM12.INF\nOriginal Name: mttvdd.inf\n", {"OEM12.INF"}, "ad olduğu gibi kalır"},
           {"Original Name: mttvdd.inf\nPublished Name: oem1.inf\n", {}, "sürücü adı yayım adından önce"},
           {"Published Name: oem1.inf\nPublished Name: oem2.inf\nOriginal Name: mttvdd.inf\n", {"oem2.inf"},
            "sonraki yayım adı öncekinin yerini alır"},
           {"P: oem1.inf\nO: mttvdd.inf\nO: mttvdd.inf\n", {"oem1.inf"}, "silinen ad unutulur"},
           {"P: oem1.inf\nO: mttvdd.inf\nP: oem2.inf\nO: mttvdd.inf\n", {"oem1.inf", "oem2.inf"}, "iki paket"},
           {"oem1.inf\nmttvdd.inf\n", {}, "iki noktasız satırlar"},
           {"P:\nP: oem1.inf\nO:   \nO: mttvdd.inf", {"oem1.inf"}, "boş değer atlanır, son satır LF'siz"},
           {"P: a:oem1.inf\nO: mttvdd.inf\n", {}, "ilk iki noktadan sonrası alınır"},
           {"P: oem1.inf\nO: mttvdd.inf.bak\n", {}, "başka dosya"},
           {"P:\toem1.inf \xFF\nP: oem2.inf\xFF\nO:\xC2\xA0mttvdd.inf\xE3\x80\x80\r\n", {},
            "bozuk UTF-8 değeri değiştirir"},
           {"P:\toem4.inf\r\nO:\xC2\xA0mttvdd.inf\xE3\x80\x80\r\n", {"oem4.inf"}, "Unicode boşlukları kırpılır"},
           {"", {}, "boş çıktı"},
       })
    EXPECT_EQ(silinecek_paketler(d.cikti), d.silinecek) << d.neden;
}

// With no device present, both switching on and switching off fail with the same message, and
// nothing counts as installed.
TEST_F(SanalEkran, AygitYokkenEtkinlestirmeHataVerir) {
  for (bool ac : {true, false}) {
    auto r = sanal_ekran_etkinlestir(m.h, ac);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mesaj, "sanal ekran sürücüsü kurulu değil");
  }
  EXPECT_FALSE(surucu_kurulu_mu(m.h));
}

// The install lists devices and creates the root device only when none matches. It then updates
// the driver from the copied .inf, lists again to find the instance, and switches it off, so the
// monitor stays dark until a bring-up.
TEST_F(SanalEkran, KurulumSirasiVeSonucu) {
  ASSERT_TRUE(surucu_kur(m.h, m.vdd));
  EXPECT_EQ(m.kayit, (Kayit{
                         "aygitlar",
                         OLUSTUR,
                         GUNCELLE,
                         "aygitlar",
                         "etkinlestir ROOT\\DISPLAY\\0000 kapat",
                     }));
  auto k = m.surucu_klasoru();
  for (auto ad : {"MttVDD.inf", "MttVDD.dll", "mttvdd.cat"})
    EXPECT_EQ(*ortak::dosya_oku(k / ad), *ortak::dosya_oku(m.vdd / ad)) << ad;
  // The settings file is written at install time with the 1920×1080@60 defaults.
  EXPECT_EQ(*ortak::dosya_oku(k / "vdd_settings.xml"), kurulum_ayarlari());

  auto a = sanal_aygit();
  EXPECT_EQ(a.donanim_kimlikleri, std::vector<std::string>{"Root\\MttVDD"});
  EXPECT_EQ(a.ad, "Dizoved");
  EXPECT_TRUE(a.devre_disi);
  EXPECT_EQ(a.surucu, "oem0.inf");
  EXPECT_TRUE(surucu_kurulu_mu(m.h));
}

// When the device already exists, creation is skipped but the update and the switch-off still run.
TEST_F(SanalEkran, AygitVarkenKurulumOlusturmayiAtlar) {
  kur();
  // switched on in between: the second install still updates the driver and switches it off
  ASSERT_TRUE(sanal_ekran_etkinlestir(m.h, true));
  m.kayit.clear();
  ASSERT_TRUE(surucu_kur(m.h, m.vdd));
  EXPECT_EQ(m.kayit, (Kayit{"aygitlar", GUNCELLE, "aygitlar", "etkinlestir ROOT\\DISPLAY\\0000 kapat"}));
  EXPECT_TRUE(sanal_aygit().devre_disi);
  // Updating with the same .inf again does not add a second package to the store.
  EXPECT_EQ(m.durum().paketler.size(), 1u);
}

// Devices are searched in list order. 0006 is skipped because its property cannot be read, and
// 0007 is chosen ahead of the equally matching 0008.
TEST_F(SanalEkran, YalnizcaIlkEslesenAygitKullanilir) {
  m.degistir([](sistem::MakineDurumu& d) {
    d.aygitlar.push_back({.kimlik = "ROOT\\DISPLAY\\0007", .donanim_kimlikleri = {"root\\mttvdd"}});
    d.aygitlar.push_back({.kimlik = "ROOT\\DISPLAY\\0008", .donanim_kimlikleri = {"Root\\MttVDD"}});
    // unreadable property: skipped even though it would match
    d.aygitlar.insert(d.aygitlar.begin(),
                      {.kimlik = "ROOT\\DISPLAY\\0006", .donanim_kimlikleri = {"Root\\MttVDD"}, .donanim_kimligi_okunamaz = true});
  });
  ASSERT_TRUE(sanal_ekran_etkinlestir(m.h, false));
  EXPECT_EQ(suz(m.kayit, "etkinlestir"), Kayit{"etkinlestir ROOT\\DISPLAY\\0007 kapat"});
}

// Each failure stops the install at its step. The expected log shows how far the install got; copy
// and folder errors come before any device call.
TEST_F(SanalEkran, KurulumHatalari) {
  struct Durum {
    const char* neden;
    std::function<void(SanalMakine&)> hazirla;
    std::string hata;
    Kayit aygit_cagrilari;
  };
  const std::vector<Durum> durumlar{
      {"dll eksik", [](SanalMakine& m) { fs::remove(m.vdd / "MttVDD.dll"); },
       "MttVDD.dll kopyalanamadı: No such file or directory", {}},
      {"klasör kurulamıyor",
       [](SanalMakine& m) {
         // A plain file named C under the disk root blocks creation of the driver folder beneath
         // it, which produces the system's Not a directory error.
         fs::create_directories(m.makine.disk_koku());
         (void)ortak::atomik_yaz(m.makine.disk_koku() / "C", "bir dosya");
       },
       "Not a directory", {}},
      {"aygıt oluşturulamıyor", [](SanalMakine& m) { m.aygitlar.bozucu = {"olustur", 0, {"Erişim engellendi."}}; },
       "Erişim engellendi.", {"aygitlar", OLUSTUR}},
      {"sürücü yüklenemiyor", [](SanalMakine& m) { m.aygitlar.bozucu = {"guncelle", 0, {"İmza geçersiz."}}; },
       "sürücü yüklenemedi: İmza geçersiz.",
       {"aygitlar", OLUSTUR, GUNCELLE}},
      {"kapatılamıyor", [](SanalMakine& m) { m.aygitlar.bozucu = {"etkinlestir", 0, {"Aygıt meşgul."}}; },
       "Aygıt meşgul.",
       {"aygitlar", OLUSTUR, GUNCELLE, "aygitlar", "etkinlestir ROOT\\DISPLAY\\0000 kapat"}},
  };
  // Each case gets a fresh machine, because its preparation breaks the machine.
  for (auto& d : durumlar) {
    SanalMakine m;
    d.hazirla(m);
    auto r = surucu_kur(m.h, m.vdd);
    ASSERT_FALSE(r) << d.neden;
    EXPECT_EQ(r.error().mesaj, d.hata) << d.neden;
    EXPECT_EQ(m.kayit, d.aygit_cagrilari) << d.neden;
  }
}

// Links planted where the install writes are replaced, never written through: neither a link in
// place of a driver file nor one in place of the driver folder.
TEST_F(SanalEkran, KurulumBaglantilariIzlemez) {
  enum class Yer { Dosyalar, Klasor };
  for (auto yer : {Yer::Dosyalar, Yer::Klasor}) {
    SanalMakine m;
    auto disarisi = m.klasor.yol() / "disarisi";
    fs::create_directories(disarisi);
    const std::vector<std::string> adlar{"MttVDD.inf", "MttVDD.dll", "mttvdd.cat", "vdd_settings.xml"};
    for (auto& ad : adlar) ASSERT_TRUE(ortak::atomik_yaz(disarisi / ad, "kalmalı"));
    fs::create_directories(m.surucu_klasoru().parent_path());
    if (yer == Yer::Klasor) {
      // The whole driver folder is replaced by a link to the outside directory.
      fs::create_directory_symlink(disarisi, m.surucu_klasoru());
    } else {
      fs::create_directories(m.surucu_klasoru());
      // Each driver file is replaced by a link to its outside copy.
      for (auto& ad : adlar) fs::create_symlink(disarisi / ad, m.surucu_klasoru() / ad);
    }

    ASSERT_TRUE(surucu_kur(m.h, m.vdd));
    // The install must replace the link with a real folder.
    EXPECT_FALSE(fs::is_symlink(m.surucu_klasoru()));
    for (auto& ad : adlar) {
      EXPECT_EQ(*ortak::dosya_oku(disarisi / ad), "kalmalı") << ad;
      // symlink_status inspects the entry itself, so a remaining link would fail this check even
      // though its target is a regular file.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m.surucu_klasoru() / ad))) << ad;
    }
    for (auto ad : {"MttVDD.inf", "MttVDD.dll", "mttvdd.cat"})
      EXPECT_EQ(*ortak::dosya_oku(m.surucu_klasoru() / ad), *ortak::dosya_oku(m.vdd / ad)) << ad;
    EXPECT_EQ(*ortak::dosya_oku(m.surucu_klasoru() / "vdd_settings.xml"), kurulum_ayarlari());
  }
}

// Files are copied in the order inf, dll, cat, then settings. A missing dll leaves the inf copied
// and nothing after it.
TEST_F(SanalEkran, KopyalamaHatasindaSonrakiDosyalarKopyalanmaz) {
  fs::remove(m.vdd / "MttVDD.dll");
  ASSERT_FALSE(surucu_kur(m.h, m.vdd));
  EXPECT_TRUE(fs::exists(m.surucu_klasoru() / "MttVDD.inf"));
  EXPECT_FALSE(fs::exists(m.surucu_klasoru() / "mttvdd.cat"));
  EXPECT_FALSE(fs::exists(m.surucu_klasoru() / "vdd_settings.xml"));
}

// Removal deletes the device, finds the driver's package in pnputil's listing, deletes only that
// package, then deletes the folder. oem9.inf belongs to another driver and must survive.
TEST_F(SanalEkran, KaldirmaHepsiniSiler) {
  kur();
  m.degistir([](sistem::MakineDurumu& d) {
    // another driver's package stays; the store numbers the driver's after it
    d.paketler.push_back({"oem9.inf", "other.inf", "Başka", "Display adapters"});
  });
  ASSERT_TRUE(surucu_kaldir(m.h));
  EXPECT_EQ(m.kayit, (Kayit{"aygitlar", "kaldir ROOT\\DISPLAY\\0000", "pnputil /enum-drivers",
                            "pnputil /delete-driver oem0.inf /uninstall /force"}));
  EXPECT_FALSE(fs::exists(m.surucu_klasoru()));
  auto d = m.durum();
  ASSERT_EQ(d.paketler.size(), 1u);
  EXPECT_EQ(d.paketler[0].yayim_adi, "oem9.inf");
  EXPECT_FALSE(surucu_kurulu_mu(m.h));
}

// With no device present, no kaldir call is made, but pnputil is still queried and a leftover
// folder is deleted along with its nested contents.
TEST_F(SanalEkran, HicKurulmamisSurucuyuKaldirmak) {
  fs::create_directories(m.surucu_klasoru() / "alt");
  ASSERT_TRUE(ortak::atomik_yaz(m.surucu_klasoru() / "alt" / "kalinti", "x"));
  ASSERT_TRUE(surucu_kaldir(m.h));
  EXPECT_EQ(m.kayit, (Kayit{"aygitlar", "pnputil /enum-drivers"}));
  EXPECT_FALSE(fs::exists(m.surucu_klasoru()));
}

// A directory link inside the driver folder is removed as a link, and its target's contents are
// left alone.
TEST_F(SanalEkran, KaldirmaBaglantilariIzlemez) {
  kur();
  auto disarisi = m.klasor.yol() / "disarisi";
  fs::create_directories(disarisi);
  ASSERT_TRUE(ortak::atomik_yaz(disarisi / "degerli", "kalmalı"));
  fs::create_directory_symlink(disarisi, m.surucu_klasoru() / "bag");
  ASSERT_TRUE(surucu_kaldir(m.h));
  // symlink_status is used so that a leftover link in place of the folder would also count as
  // present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(m.surucu_klasoru())));
  EXPECT_EQ(*ortak::dosya_oku(disarisi / "degerli"), "kalmalı");
}

TEST_F(SanalEkran, KaldirmaHatalari) {
  kur();
  // a failing pnputil is ignored: the folder still goes
  m.calistirici.bozucu = {"pnputil", 0, {"No such file or directory"}};
  ASSERT_TRUE(surucu_kaldir(m.h));
  EXPECT_FALSE(fs::exists(m.surucu_klasoru()));
  // The package stays in the store because the pnputil deletion failed.
  EXPECT_EQ(m.durum().paketler.size(), 1u);

  // a failing device removal stops everything else
  SanalMakine m2;
  ASSERT_TRUE(surucu_kur(m2.h, m2.vdd));
  m2.kayit.clear();
  m2.aygitlar.bozucu = {"kaldir", 0, {"Erişim engellendi."}};
  auto r = surucu_kaldir(m2.h);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "Erişim engellendi.");
  EXPECT_EQ(m2.kayit, (Kayit{"aygitlar", "kaldir ROOT\\DISPLAY\\0000"}));
  // The folder is untouched because removal stopped at the device step.
  EXPECT_TRUE(fs::exists(m2.surucu_klasoru()));

  // and so does a failing lookup
  m2.aygitlar.bozucu = {"aygitlar", 0, {"Aygıt listesi alınamadı."}};
  r = surucu_kaldir(m2.h);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "Aygıt listesi alınamadı.");
  EXPECT_TRUE(fs::exists(m2.surucu_klasoru()));
}

// vdd_ayarlari_yaz does not create the driver folder; without the folder, the write fails with the
// system's error.
TEST_F(SanalEkran, AyarDosyasiKlasorOlmadanYazilmaz) {
  auto r = vdd_ayarlari_yaz(m.h, 1920, 1080, 60);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "No such file or directory");
  EXPECT_FALSE(fs::exists(m.surucu_klasoru()));
}

// The bring-up lists outputs, switches the device off and then on, polls the outputs until a new
// one appears, and reads the primary screen. It then sets the mode and position and lists once
// more to read the final rectangle.
TEST_F(SanalEkran, HazirlamaSirasiVeYerlesim) {
  kur();
  auto bas = m.saat.monoton();
  // Sol is used with offset 500. The expected position comes from the same
  // ekran::sanal_ekran_konumu, placed against the 1920×1080 main screen.
  auto r = hazirla(2560, 1600, 120, ekran::Yerlesim::Sol, 500);
  ASSERT_TRUE(r) << r.error().mesaj;
  auto [x, y] = ekran::sanal_ekran_konumu(ekran::Yerlesim::Sol, 500, 2560, 1600, 1920, 1080);
  EXPECT_EQ(*r, (EkranBilgisi{"\\\\.\\DISPLAY2", x, y, 2560, 1600, false}));
  EXPECT_EQ(*ortak::dosya_oku(m.surucu_klasoru() / "vdd_settings.xml"), vdd_ayarlari(2560, 1600, 120));
  // the output shows 500 ms after the start: polls at 0, 150, 300, 450 and 600 ms
  EXPECT_EQ(gecen(bas), 600ms);
  auto kip = fmt::format("kip \\\\.\\DISPLAY2 {},{} 2560x1600@120 alanlar=0x580020", x, y);
  EXPECT_EQ(m.kayit, (Kayit{"cikislar", "aygitlar", "etkinlestir ROOT\\DISPLAY\\0000 kapat", "aygitlar",
                            "etkinlestir ROOT\\DISPLAY\\0000 ac", "cikislar", "cikislar", "cikislar", "cikislar",
                            "cikislar", "birincil", kip, "cikislar"}));
  // A successful bring-up writes nothing to the error stream.
  EXPECT_EQ(m.hata_akisi.str(), "");
  EXPECT_FALSE(sanal_aygit().devre_disi);
}

// The appearance wait polls every 150 ms and gives up at 8 s. An output that appears at 7950 ms is
// caught by the last poll; one that appears at 8000 ms is missed.
TEST_F(SanalEkran, BelirmeBeklemesiSekizSaniye) {
  struct Durum { std::int64_t belirme_ms; bool belirir; };
  for (auto d : {Durum{7950, true}, Durum{8000, false}, Durum{60000, false}}) {
    SanalMakine m;
    ASSERT_TRUE(surucu_kur(m.h, m.vdd));
    m.degistir([&](sistem::MakineDurumu& s) { s.ayarlar.belirme_ms = d.belirme_ms; });
    auto bas = m.saat.monoton();
    auto r = sanal_ekrani_hazirla(m.h, 1920, 1080, 60, ekran::Yerlesim::Sag, std::nullopt);
    EXPECT_EQ(r.has_value(), d.belirir) << d.belirme_ms;
    if (!d.belirir) {
      EXPECT_EQ(r.error().mesaj, "sanal ekran belirmedi");
      // 54 polls, the last at 7.95 s, then one more sleep
      EXPECT_EQ(m.saat.monoton() - bas, 8100ms);
      EXPECT_EQ(suz(m.kayit, "cikislar").size(), 1u + 54u);  // the listing before enabling, then the polls
      // a failed bring-up leaves the monitor off
      EXPECT_EQ(m.kayit.back(), "etkinlestir ROOT\\DISPLAY\\0000 kapat");
    }
  }
}

// After the mode change, outputs are re-read until the new one reports the requested width, for up
// to 3 s. If the width is still wrong after that, the last reported width is returned rather than
// an error.
TEST(SanalEkranBoyut, BoyutBeklemesiUcSaniye) {
  struct Durum { std::chrono::milliseconds gecikme; std::int32_t genislik; std::chrono::milliseconds sure; };
  for (auto d : {Durum{0ms, 2560, 0ms}, Durum{250ms, 2560, 300ms}, Durum{2950ms, 2560, 3000ms},
                 Durum{3050ms, 1920, 3000ms}}) {
    SanalMakine m;
    ASSERT_TRUE(surucu_kur(m.h, m.vdd));
    // until `gecikme` after the mode change the system still reports the new output 1920 wide
    std::optional<ortak::MonotonZaman> kip_zamani;
    // This hook edits every output listing. kip_zamani marks the first listing after the kip call,
    // so the delay counts from that moment.
    m.ekranlar.duzelt = [&](std::vector<sistem::Cikis>& c) {
      if (!kip_zamani && !suz(m.kayit, "kip").empty()) kip_zamani = m.saat.monoton();
      // The second output is narrowed to 1920 only when two outputs exist, which mimics the system
      // still reporting the old width.
      if (c.size() == 2 && (!kip_zamani || m.saat.monoton() < *kip_zamani + d.gecikme))
        c[1].masaustu.sag = c[1].masaustu.sol + 1920;
    };
    auto r = sanal_ekrani_hazirla(m.h, 2560, 1600, 120, ekran::Yerlesim::Sag, std::nullopt);
    ASSERT_TRUE(r) << r.error().mesaj;
    ASSERT_TRUE(kip_zamani);
    EXPECT_EQ(r->genislik, d.genislik) << d.gecikme.count();
    EXPECT_EQ(m.saat.monoton() - *kip_zamani, d.sure) << d.gecikme.count();
  }
}

// A rejected mode (result -2) is not fatal. One line goes to the error stream, and the output
// keeps the system's position at x 1920, to the right of the main screen.
TEST_F(SanalEkran, ReddedilenKipTekSatirYazar) {
  kur();
  m.degistir([](sistem::MakineDurumu& d) { d.ayarlar.kip_sonucu = -2; });
  auto r = hazirla();
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(m.hata_akisi.str(), "sanal ekranın kipi ayarlanamadı (2560×1600 @120: -2)\n");
  // not placed: it stays where the system put it
  EXPECT_EQ(*r, (EkranBilgisi{"\\\\.\\DISPLAY2", 1920, 0, 2560, 1600, false}));
}

TEST_F(SanalEkran, AcikKalmisEkranVeAdiniYenidenKullanmasi) {
  kur();
  // a monitor left on (by a crash, say) is listed before the bring-up
  ASSERT_TRUE(sanal_ekran_etkinlestir(m.h, true));
  // The clock is advanced so the switched-on monitor is listed before the bring-up begins.
  m.saat.ilerlet(1s);
  ASSERT_EQ(m.ekran_sistemi.cikislar()->size(), 2u);

  // the restarted monitor comes back under the same name, so it never counts as new
  auto r = hazirla();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "sanal ekran belirmedi");
  EXPECT_TRUE(sanal_aygit().devre_disi);

  // switched off after the failure, the next bring-up finds it
  r = hazirla();
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(r->ad, "\\\\.\\DISPLAY2");
}

// Any failure after the switch-on switches the device off again, so the log ends with a second
// kapat.
TEST_F(SanalEkran, EtkinlestirmedenSonrakiHataEkraniKapatir) {
  kur();
  // the listing fails during the appearance wait (the first listing, before enabling, works)
  m.ekranlar.bozucu = {"cikislar", 2, {"Aygıt kayboldu."}};
  auto r = hazirla();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "Aygıt kayboldu.");
  EXPECT_EQ(suz(m.kayit, "etkinlestir"), (Kayit{"etkinlestir ROOT\\DISPLAY\\0000 kapat",
                                                "etkinlestir ROOT\\DISPLAY\\0000 ac",
                                                "etkinlestir ROOT\\DISPLAY\\0000 kapat"}));
  EXPECT_TRUE(sanal_aygit().devre_disi);
}

TEST_F(SanalEkran, EtkinlestirmeOncesiHatalar) {
  // no driver: the enable fails and nothing is switched off afterwards
  fs::create_directories(m.surucu_klasoru());
  auto r = hazirla();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "sanal ekran sürücüsü kurulu değil");
  // The switch-off before enabling finds no device and does not stop the bring-up. The enable's
  // lookup then fails, so no etkinlestir call is logged.
  EXPECT_EQ(m.kayit, (Kayit{"cikislar", "aygitlar", "aygitlar"}));

  // the first listing fails: nothing else happens
  SanalMakine m2;
  m2.ekranlar.bozucu = {"cikislar", 0, {"DXGI yok."}};
  r = sanal_ekrani_hazirla(m2.h, 1920, 1080, 60, ekran::Yerlesim::Sag, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "DXGI yok.");
  EXPECT_EQ(m2.kayit, Kayit{"cikislar"});
}
