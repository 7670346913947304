#include "app/host/platform.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "ortak/test/ortam_degiskeni.hpp"
#include "sistem/simule_makine.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>


using namespace app;
namespace fs = std::filesystem;

// Root counts as elevated unless the caller says otherwise; a program started by a task with the
// highest rights carries the task stand-in's mark, which counts either way.
TEST(Platform, YoneticiMi) {
  ortak::test::OrtamDegiskeni isaret(sistem::GOREV_YETKISI);
  isaret.kaldir();
  EXPECT_EQ(yonetici_mi(), ::geteuid() == 0);
  EXPECT_FALSE(yonetici_mi(false));
  isaret.ayarla("");
  EXPECT_FALSE(yonetici_mi(false));
  isaret.ayarla("Ravez Oduvavi");
  EXPECT_TRUE(yonetici_mi(false));
  EXPECT_TRUE(yonetici_mi());
}

TEST(Platform, VeriKlasoru) {
  using O = std::optional<std::string_view>;
  struct Durum { O appdata, xdg, home; fs::path yol; };
  for (auto& d : std::vector<Durum>{
           {"/home/a/.appdata", "/x", "/home/a", "/home/a/.appdata/Dovuv Avuzora Vuve"},
           {"/home/a/.appdata/", {}, {}, "/home/a/.appdata/Dovuv Avuzora Vuve"},
           // Never a folder that depends on the working directory.
           {{}, "/home/a/.cfg", "/home/a", "/home/a/.cfg/Dovuv Avuzora Vuve"},
           {{}, {}, "/home/a", "/home/a/.config/Dovuv Avuzora Vuve"},
           {"", "", "/home/a", "/home/a/.config/Dovuv Avuzora Vuve"},
           {"goreli", "goreli/cfg", "/home/a", "/home/a/.config/Dovuv Avuzora Vuve"},
           {"/home/\xff", {}, "/home/a", "/home/a/.config/Dovuv Avuzora Vuve"},
       })
    EXPECT_EQ(veri_klasoru(KullaniciKlasorleri{d.appdata, d.xdg, d.home}), d.yol) << d.appdata.value_or("-");

  // Without HOME (or with a relative one), the account's home folder.
  passwd* pw = ::getpwuid(::geteuid());
  ASSERT_TRUE(pw);
  auto beklenen = fs::path(pw->pw_dir) / ".config" / "Dovuv Avuzora Vuve";
  EXPECT_EQ(veri_klasoru(KullaniciKlasorleri{}), beklenen);
  EXPECT_EQ(veri_klasoru(KullaniciKlasorleri{{}, {}, "ev"}), beklenen);
}

TEST(Platform, VeriKlasoruYalnizSahibineAcik) {
  ortak::test::GeciciKlasor gecici;
  auto klasor = gecici.yol() / "appdata" / "Dovuv Avuzora Vuve";
  ASSERT_TRUE(veri_klasorunu_olustur(klasor));
  ASSERT_TRUE(veri_klasorunu_olustur(klasor)) << "var olan klasör";
  struct stat st{};
  ASSERT_EQ(::stat(klasor.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {

struct SahteGorevler final : ZamanlanmisGorevler {
  bool var = false;
  bool etkin = true;
  std::optional<std::string> ayar_hatasi;
  std::vector<std::string> cagrilar;

  bool yonetici_gorevi_var_mi() override {
    cagrilar.push_back("var_mi");
    return var;
  }
  bool giris_gorevi_etkin_mi() override {
    cagrilar.push_back("etkin_mi");
    return etkin;
  }
  ortak::Sonuc<> giris_gorevi_ayarla(bool acik) override {
    cagrilar.push_back(acik ? "/ENABLE" : "/DISABLE");
    if (ayar_hatasi) return ortak::hata(*ayar_hatasi);
    etkin = acik;
    return {};
  }
};

struct SahteGiris final : sistem::OturumAcilisi {
  std::optional<bool> durum = false;  // none: the entry cannot be read or written
  int okuma = 0;
  ortak::Sonuc<bool> etkin_mi() override {
    ++okuma;
    if (!durum) return ortak::hata("okunamadı");
    return *durum;
  }
  ortak::Sonuc<> etkinlestir() override { return yaz(true); }
  ortak::Sonuc<> kapat() override { return yaz(false); }
  ortak::Sonuc<> yaz(bool b) {
    if (!durum) return ortak::hata("başlangıç kaydı yazılamadı: erişim yok");
    durum = b;
    return {};
  }
};

}  // namespace

TEST(Platform, GorevVarkenGirisGoreviBirKezSorgulanir) {
  SahteGorevler g;
  g.var = true;
  SahteGiris giris;
  GiristeBaslat b(g, giris);
  EXPECT_TRUE(b.acik_mi());
  EXPECT_TRUE(b.acik_mi());
  EXPECT_EQ(g.cagrilar, (std::vector<std::string>{"var_mi", "etkin_mi"}));

  ASSERT_TRUE(b.ayarla(false));
  EXPECT_FALSE(b.acik_mi());
  EXPECT_EQ(g.cagrilar, (std::vector<std::string>{"var_mi", "etkin_mi", "/DISABLE"}));

  // A refused change returns the tool's text and the shown state stays as it was.
  g.ayar_hatasi = "schtasks /Change: ERİŞİM ENGELLENDİ.";
  auto r = b.ayarla(true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "schtasks /Change: ERİŞİM ENGELLENDİ.");
  EXPECT_FALSE(b.acik_mi());
  EXPECT_EQ(giris.okuma, 0) << "masaüstü girdisine hiç bakılmaz";
}

TEST(Platform, GorevYokkenMasaustuGirdisiKullanilir) {
  SahteGorevler g;
  SahteGiris giris;
  GiristeBaslat b(g, giris);
  EXPECT_FALSE(b.acik_mi());
  ASSERT_TRUE(b.ayarla(true));
  EXPECT_TRUE(b.acik_mi());
  EXPECT_EQ(giris.okuma, 2) << "her durum okumasında sorulur";
  EXPECT_EQ(g.cagrilar, (std::vector<std::string>{"var_mi"}));

  // An entry that fails reads as off; setting it returns its text.
  giris.durum.reset();
  EXPECT_FALSE(b.acik_mi());
  EXPECT_EQ(b.ayarla(false).error().mesaj, "başlangıç kaydı yazılamadı: erişim yok");
}

TEST(Platform, GirisGoreviSorgusuBasarisizsaKapaliSayilirVeSaklanir) {
  SahteGorevler g;
  g.var = true;
  g.etkin = false;
  SahteGiris giris;
  GiristeBaslat b(g, giris);
  EXPECT_FALSE(b.acik_mi());
  g.etkin = true;  // changed outside the program: not seen until the next start
  EXPECT_FALSE(b.acik_mi());
  EXPECT_EQ(g.cagrilar, (std::vector<std::string>{"var_mi", "etkin_mi"}));
}
