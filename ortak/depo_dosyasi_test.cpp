#include "ortak/depo_dosyasi.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace ortak;
namespace fs = std::filesystem;

namespace {

class DepoDosyasiTest : public ::testing::Test {
 protected:
  fs::path yol(std::string_view ad = "kayit.json") const { return gecici_.yol() / ad; }
  void koy(std::string_view ad, std::string_view icerik) const { ASSERT_TRUE(atomik_yaz(yol(ad), icerik)); }
  std::string oku(std::string_view ad) const { return dosya_oku(yol(ad)).value_or("<yok>"); }
  fs::file_type tur(std::string_view ad) const { return fs::symlink_status(yol(ad)).type(); }

  test::GeciciKlasor gecici_;
};

}  // namespace

TEST_F(DepoDosyasiTest, YalnizSiradanDosyaOkunur) {
  koy("hedef", "baska yerde");
  fs::create_symlink(yol("hedef"), yol("bag"));
  fs::create_symlink(yol("yok"), yol("kopuk"));
  fs::create_directory(yol("klasor"));
  ASSERT_EQ(::mkfifo(yol("boru").c_str(), 0600), 0);
  koy("dosya", "metin");
  EXPECT_EQ(depo_oku(yol("dosya")).value_or(std::nullopt), std::optional<std::string>("metin"));
  for (auto p : {yol("yok"), yol("eksik") / "kayit.json"}) {  // no folder is no file either
    auto r = depo_oku(p);
    ASSERT_TRUE(r) << p;
    EXPECT_EQ(*r, std::nullopt) << p;
  }
  // A link is not followed, whether it points at a file or nowhere; a FIFO is not waited for.
  for (auto ad : {"bag", "kopuk", "klasor", "boru"}) {
    auto r = depo_oku(yol(ad));
    ASSERT_FALSE(r) << ad;
    EXPECT_EQ(r.error().mesaj, "sıradan bir dosya değil") << ad;
  }
}

TEST_F(DepoDosyasiTest, HerBozukDosyaYeniAdlaSaklanir) {
  for (int n = 1; n <= EN_COK_BOZUK_KOPYA; ++n) {
    auto icerik = "bozuk " + std::to_string(n);
    auto k = bozugu_kenara_al(yol(), icerik);
    auto beklenen = n == 1 ? std::string("kayit.json.bozuk") : "kayit.json.bozuk." + std::to_string(n);
    ASSERT_EQ(k.value_or("<hata>"), beklenen);
    EXPECT_EQ(oku(beklenen), icerik);
    EXPECT_EQ(fs::status(yol(beklenen)).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  // The same text again is the copy already made, not an eleventh.
  EXPECT_EQ(bozugu_kenara_al(yol(), "bozuk 4").value_or(""), "kayit.json.bozuk.4");

  // All ten taken: the one changed longest ago gives way, the lowest number among equals.
  auto simdi = fs::file_time_type::clock::now();
  for (int n = 1; n <= EN_COK_BOZUK_KOPYA; ++n)
    fs::last_write_time(yol(n == 1 ? "kayit.json.bozuk" : "kayit.json.bozuk." + std::to_string(n)),
                        simdi - std::chrono::hours(n == 7 || n == 3 ? 2 : 1));
  EXPECT_EQ(bozugu_kenara_al(yol(), "bozuk 11").value_or(""), "kayit.json.bozuk.3");
  EXPECT_EQ(oku("kayit.json.bozuk.3"), "bozuk 11");
  EXPECT_EQ(bozugu_kenara_al(yol(), "bozuk 12").value_or(""), "kayit.json.bozuk.7");
  EXPECT_EQ(oku("kayit.json.bozuk"), "bozuk 1");
  EXPECT_EQ(std::distance(fs::directory_iterator(gecici_.yol()), {}), EN_COK_BOZUK_KOPYA);
}

TEST_F(DepoDosyasiTest, KopyaBaglantidanYazilmaz) {
  // A link planted where the first copy goes points outside; the copy takes the next name.
  fs::create_directory(yol("dis"));
  fs::create_symlink(yol("dis") / "ele-gecirilen", yol("kayit.json.bozuk"));
  EXPECT_EQ(bozugu_kenara_al(yol(), "bozuk").value_or(""), "kayit.json.bozuk.2");
  EXPECT_FALSE(fs::exists(yol("dis") / "ele-gecirilen"));
  EXPECT_EQ(oku("kayit.json.bozuk.2"), "bozuk");
}

TEST_F(DepoDosyasiTest, OkunamayanGirdiKendisiTasinir) {
  koy("hedef", "[]");
  fs::create_symlink(yol("hedef"), yol());
  DepoDosyasi d(yol());
  EXPECT_EQ(d.oku("boş başladı"), std::nullopt) << "the link is not read through";
  EXPECT_EQ(d.uyari(), std::optional<std::string>(
                           "kayit.json okunamadı (sıradan bir dosya değil); boş başladı; dosya kayit.json.bozuk "
                           "olarak saklandı"));
  EXPECT_EQ(tur("kayit.json"), fs::file_type::not_found);
  EXPECT_EQ(tur("kayit.json.bozuk"), fs::file_type::symlink) << "moved as a link";
  EXPECT_EQ(fs::read_symlink(yol("kayit.json.bozuk")), yol("hedef"));
  ASSERT_TRUE(d.yaz("yeni"));
  EXPECT_EQ(tur("kayit.json"), fs::file_type::regular);
  EXPECT_EQ(oku("kayit.json"), "yeni");
  EXPECT_EQ(oku("hedef"), "[]");
}

TEST_F(DepoDosyasiTest, ReddedilenMetinHemenSaklanirDosyaIlkYazmayaKadarKalir) {
  auto coz = [](std::string_view m) -> Sonuc<int> {
    if (m == "iyi") return 1;
    return hata("reddedildi");
  };
  koy("kayit.json", "bozuk bir");
  {
    DepoDosyasi d(yol());
    EXPECT_EQ(d.oku(coz, "varsayılan"), std::nullopt);
    EXPECT_EQ(d.uyari(),
              std::optional<std::string>("kayit.json okunamadı; varsayılan; dosya kayit.json.bozuk olarak saklandı"));
    EXPECT_EQ(oku("kayit.json.bozuk"), "bozuk bir");
    EXPECT_EQ(oku("kayit.json"), "bozuk bir") << "left as it is until a write";
    ASSERT_TRUE(d.yaz("iyi"));
  }
  {
    DepoDosyasi d(yol());
    EXPECT_EQ(d.oku(coz, "varsayılan"), std::optional<int>(1));
    EXPECT_EQ(d.uyari(), std::nullopt);
  }
  // A second bad file after the first does not replace the first copy.
  koy("kayit.json", "bozuk iki");
  DepoDosyasi d(yol());
  EXPECT_EQ(d.oku(coz, "varsayılan"), std::nullopt);
  EXPECT_EQ(oku("kayit.json.bozuk"), "bozuk bir");
  EXPECT_EQ(oku("kayit.json.bozuk.2"), "bozuk iki");
  EXPECT_EQ(d.uyari(),
            std::optional<std::string>("kayit.json okunamadı; varsayılan; dosya kayit.json.bozuk.2 olarak saklandı"));
  // The same damage met at the next start is the copy already made.
  DepoDosyasi tekrar(yol());
  EXPECT_EQ(tekrar.oku(coz, "varsayılan"), std::nullopt);
  EXPECT_FALSE(fs::exists(yol("kayit.json.bozuk.3")));
  EXPECT_EQ(tekrar.uyari(),
            std::optional<std::string>("kayit.json okunamadı; varsayılan; dosya kayit.json.bozuk.2 olarak saklandı"));
}

TEST_F(DepoDosyasiTest, KenaraAlinamayanDosyaninUzerineYazilmaz) {
  // Every copy's name is taken by a folder, which a file cannot replace.
  for (int n = 1; n <= EN_COK_BOZUK_KOPYA; ++n)
    fs::create_directory(yol(n == 1 ? "kayit.json.bozuk" : "kayit.json.bozuk." + std::to_string(n)));
  koy("kayit.json", "bozuk");
  DepoDosyasi d(yol());
  EXPECT_EQ(d.oku([](std::string_view) -> Sonuc<int> { return hata("hayır"); }, "varsayılan"), std::nullopt);
  EXPECT_EQ(d.uyari(), std::optional<std::string>(
                           "kayit.json okunamadı; varsayılan; dosya kenara alınamadı (Is a directory), üzerine "
                           "yazılmayacak"));
  auto r = d.yaz("yeni");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "kayit.json kenara alınamadı: Is a directory");
  EXPECT_EQ(oku("kayit.json"), "bozuk");

  // Once a name is free, the next write keeps the file aside first.
  fs::remove(yol("kayit.json.bozuk.5"));
  ASSERT_TRUE(d.yaz("yeni"));
  EXPECT_EQ(oku("kayit.json.bozuk.5"), "bozuk");
  EXPECT_EQ(oku("kayit.json"), "yeni");
  ASSERT_TRUE(d.yaz("daha yeni"));
  EXPECT_EQ(oku("kayit.json.bozuk.5"), "bozuk") << "kept once";
}

TEST_F(DepoDosyasiTest, YazmaBaglantidanGecmez) {
  koy("hedef", "dokunulmaz");
  fs::create_symlink(yol("hedef"), yol());
  // The write replaces the link itself: the file it pointed at keeps its text.
  ASSERT_TRUE(DepoDosyasi(yol()).yaz("yeni"));
  EXPECT_EQ(tur("kayit.json"), fs::file_type::regular);
  EXPECT_EQ(oku("kayit.json"), "yeni");
  EXPECT_EQ(oku("hedef"), "dokunulmaz");
  EXPECT_EQ(std::distance(fs::directory_iterator(gecici_.yol()), {}), 2) << "no temporary file left";
}
