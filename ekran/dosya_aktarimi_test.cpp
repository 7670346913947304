#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ekran/dosya_aktarimi.hpp"
#include "ekran/oturum_ortami.hpp"

using namespace ekran;
namespace fs = std::filesystem;

namespace {

struct GeciciKlasor {
  fs::path yol;
  explicit GeciciKlasor(std::string_view ad) {
    char sablon[] = "/tmp/dosya_aktarimi_XXXXXX";
    yol = fs::path(::mkdtemp(sablon)) / ad;
    fs::create_directories(yol);
  }
  ~GeciciKlasor() { fs::remove_all(yol.parent_path()); }
};

void dosya_yaz(const fs::path& yol, std::string_view icerik) { std::ofstream(yol) << icerik; }

}  // namespace

TEST(DosyaAktarimi, AdlarTemizlenir) {
  struct Satir { std::string gelen, beklenen; };
  const std::vector<Satir> tablo{
      {"../../x.txt", "x.txt"},
      {"C:\\klasor\\rapor.pdf", "rapor.pdf"},
      {"a:b*c?.txt", "abc.txt"},
      {"   ", "dosya"},
      {"...", "dosya"},
      {".", "dosya"},
      {"..", "dosya"},
      {"", "dosya"},
      {"../../", "dosya"},
      {"..gizli", "gizli"},
      {". . x", " . x"},  // only the leading dots go; the blank they uncover stays
      {"  ad.txt \t", "ad.txt"},
      {"a\x01" "b\x1f" "c\x7f" "d\xC2\x80" "e\xC2\x9F" "f\xC2\xA0" "g", "abcdef\xC2\xA0g"},
      {"\"<|>\"", "dosya"},
      {"çalışma ğüş.txt", "çalışma ğüş.txt"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
  };
  for (auto& s : tablo) EXPECT_EQ(guvenli_dosya_adi(s.gelen), s.beklenen) << s.gelen;

  EXPECT_EQ(guvenli_dosya_adi(std::string(300, 'a')), std::string(200, 'a'));
  EXPECT_EQ(guvenli_dosya_adi(std::string(1000, 'b')), std::string(200, 'b'));
  std::string uzun;
  for (int i = 0; i < 300; ++i) uzun += "ş";
  std::string kesik;
  for (int i = 0; i < 200; ++i) kesik += "ş";
  EXPECT_EQ(guvenli_dosya_adi(uzun), kesik);
  // The cut comes before trimming: 199 letters and a blank lose the blank.
  EXPECT_EQ(guvenli_dosya_adi(std::string(199, 'c') + "  d"), std::string(199, 'c'));
}

TEST(DosyaAktarimi, AyniAdVarsaSiradakiNumaraAlinir) {
  GeciciKlasor k("indirilenler");
  dosya_yaz(k.yol / "rapor.pdf", "1");
  dosya_yaz(k.yol / "rapor (2).pdf", "2");
  auto r = benzersiz_olustur(k.yol, "rapor.pdf");
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(r->yol, k.yol / "rapor (3).pdf");
  ::close(r->fd);

  auto a = benzersiz_olustur(k.yol, "arsiv.tar.gz");
  auto b = benzersiz_olustur(k.yol, "arsiv.tar.gz");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->yol, k.yol / "arsiv.tar.gz");
  EXPECT_EQ(b->yol, k.yol / "arsiv.tar (2).gz");
  ::close(a->fd);
  ::close(b->fd);

  for (auto ad : {"dosya", ".profil"}) {
    auto x = benzersiz_olustur(k.yol, ad);
    auto y = benzersiz_olustur(k.yol, ad);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(y->yol, k.yol / (std::string(ad) + " (2)"));
    ::close(x->fd);
    ::close(y->fd);
  }
}

TEST(DosyaAktarimi, BaglantiVeKlasorUzerineYazilmaz) {
  GeciciKlasor k("indirilenler");
  GeciciKlasor disari("disari");
  // A link in the downloads folder, even a dangling one, is never written through.
  fs::create_symlink(disari.yol / "hedef.txt", k.yol / "x.txt");
  fs::create_directory(k.yol / "y.txt");
  auto x = benzersiz_olustur(k.yol, "x.txt");
  auto y = benzersiz_olustur(k.yol, "y.txt");
  ASSERT_TRUE(x && y);
  EXPECT_EQ(x->yol, k.yol / "x (2).txt");
  EXPECT_EQ(y->yol, k.yol / "y (2).txt");
  ::close(x->fd);
  ::close(y->fd);
  EXPECT_FALSE(fs::exists(disari.yol / "hedef.txt"));

  auto yok = benzersiz_olustur(k.yol / "olmayan", "a.txt");
  ASSERT_FALSE(yok);
  EXPECT_EQ(yok.error().mesaj, "No such file or directory");
}

TEST(DosyaAktarimi, IndirmeKlasoru) {
  ::setenv("USERPROFILE", "/home/ayse", 1);
  EXPECT_EQ(indirme_klasoru(), fs::path("/home/ayse/Downloads"));
  GeciciKlasor gecici("gecici");
  ::setenv("TMPDIR", gecici.yol.c_str(), 1);
  ::setenv("USERPROFILE", "/home/\xFF", 1);
  EXPECT_EQ(indirme_klasoru(), gecici.yol);
  ::unsetenv("USERPROFILE");
  EXPECT_EQ(indirme_klasoru(), gecici.yol);
}
