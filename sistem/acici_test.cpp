#include "sistem/acici.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "ortak/test/ortam_degiskeni.hpp"

using namespace sistem;
namespace fs = std::filesystem;

namespace {

// A stand-in for xdg-open that writes its arguments, one a line, to a file.
class AciciTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = klasor_ / "ac";
    std::ofstream(program_) << "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.gecici\"\n"
                               "mv \"$0.gecici\" \"$0.cikti\"\n";
    fs::permissions(program_, fs::perms::owner_all);
  }
  // What the stand-in was given; it runs detached, so wait for its output to appear.
  std::string cikti() {
    auto yol = program_;
    yol += ".cikti";
    for (int i = 0; i < 500 && !fs::exists(yol); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ortak::dosya_oku(yol).value_or("<yok>");
  }

  ortak::test::GeciciKlasor gecici_;
  fs::path klasor_ = gecici_.yol();
  fs::path program_;
};

}  // namespace

TEST_F(AciciTest, AdresTekArgumanOlarakKabuksuzGider) {
  XdgAcici acici(program_.string());
  std::string adres = "https://örnek.com/a b?x=$HOME;`id`&y='z'";
  ASSERT_TRUE(acici.hedef_ac(adres));
  EXPECT_EQ(cikti(), adres + "\n");
  // The intermediate process was reaped and the program is not our child: nothing left to wait for.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(AciciTest, DosyaIcindekiKlasorAcilarakGosterilir) {
  XdgAcici acici(program_.string());
  ASSERT_TRUE(acici.dosyayi_goster("/tmp/boşluklu klasör/dosya adı.txt"));
  EXPECT_EQ(cikti(), "/tmp/boşluklu klasör\n");
}

TEST_F(AciciTest, BaslatilamayanProgramSisteminHatasiniVerir) {
  auto yok = XdgAcici((klasor_ / "yok").string()).hedef_ac("x");
  ASSERT_FALSE(yok);
  EXPECT_EQ(yok.error().mesaj, ortak::sistem_hatasi(ENOENT));

  auto duz = klasor_ / "duz";
  std::ofstream(duz) << "#!/bin/sh\n";
  auto izinsiz = XdgAcici(duz.string()).hedef_ac("x");
  ASSERT_FALSE(izinsiz);
  EXPECT_EQ(izinsiz.error().mesaj, ortak::sistem_hatasi(EACCES));

  auto path_disi = baslat_ve_birak("ravez-oduvavi-olmayan-program", {});
  ASSERT_FALSE(path_disi);
  EXPECT_EQ(path_disi.error().mesaj, ortak::sistem_hatasi(ENOENT));
}

TEST_F(AciciTest, CiktisiVerilenDosyayaEklenir) {
  auto betik = klasor_ / "konusan";
  std::ofstream(betik) << "#!/bin/sh\necho \"cikti $1\"\necho \"hata $1\" >&2\n";
  ::chmod(betik.c_str(), 0700);
  auto gunluk = klasor_ / "gunluk";
  std::ofstream(gunluk) << "onceki\n";
  ::chmod(gunluk.c_str(), 0600);
  ASSERT_TRUE(baslat_ve_birak(betik.string(), {"1"}, gunluk));
  std::string beklenen = "onceki\ncikti 1\nhata 1\n";
  for (int i = 0; i < 200 && ortak::dosya_oku(gunluk).value_or("") != beklenen; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ortak::dosya_oku(gunluk).value_or(""), beklenen);

  // A new file is the owner's alone; a folder that does not exist fails before anything starts.
  auto yeni = klasor_ / "yeni";
  ASSERT_TRUE(baslat_ve_birak(betik.string(), {"2"}, yeni));
  struct stat st{};
  ASSERT_EQ(::stat(yeni.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto yok = baslat_ve_birak(betik.string(), {"3"}, klasor_ / "yok" / "gunluk");
  ASSERT_FALSE(yok);
  EXPECT_EQ(yok.error().mesaj, ortak::sistem_hatasi(ENOENT));
}

TEST_F(AciciTest, AdYoluPathIcindeAranir) {
  ortak::test::OrtamDegiskeni path("PATH");
  path.ayarla("/olmayan:" + klasor_.string() + ":" + path.onceki().value_or(""));
  auto r = baslat_ve_birak("ac", {"bir", "iki üç"});
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(cikti(), "bir\niki üç\n");
}

// A descriptor opened without close-on-exec (asio's sockets are) must not reach the program: a
// browser that outlives us would keep our ports.
TEST_F(AciciTest, AcikTanimlayicilarProgramaGecmez) {
  int boru[2];
  ASSERT_EQ(::pipe(boru), 0);
  auto betik = klasor_ / "bakan";
  std::ofstream(betik) << "#!/bin/sh\n"
                          "if [ -e /proc/$$/fd/$1 ]; then echo acik; else echo kapali; fi > \"$0.gecici\"\n"
                          "mv \"$0.gecici\" \"$0.cikti\"\n";
  ::chmod(betik.c_str(), 0700);
  ASSERT_TRUE(baslat_ve_birak(betik.string(), {std::to_string(boru[1])}));
  program_ = betik;
  EXPECT_EQ(cikti(), "kapali\n");
  ::close(boru[0]);
  ::close(boru[1]);
}
