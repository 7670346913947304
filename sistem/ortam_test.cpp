/*
 * Checks how Windows drive paths map under a root folder and how the process environment answers
 * reads of variables, the process id and the local path of a Windows path. The path cases are
 * table driven: each pair gives an input and the exact local path it must become. The environment
 * cases set and unset real variables of the test process, so they touch shared process state.
 */
#include "sistem/ortam.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "ortak/test/ortam_degiskeni.hpp"
#include "sistem/simule_makine.hpp"

using namespace sistem;

// A lower-case drive becomes its upper-case folder, mixed and doubled separators collapse, ".."
// components vanish so "C:\..\..\etc\passwd" stays at /k/C/etc/passwd, and a path with no drive
// keeps its first component as the folder.
TEST(WindowsYolu, DiskKokuneEslenir) {
  struct Durum { std::string yol; std::string yerel; };
  for (auto& d : std::vector<Durum>{
           {"C:\\VirtualDizovedDriver", "/k/C/VirtualDizovedDriver"},
           {"c:\\VirtualDizovedDriver\\MttVDD.inf", "/k/C/VirtualDizovedDriver/MttVDD.inf"},
           {"D:/a//b\\", "/k/D/a/b"},
           {"C:\\..\\..\\etc\\passwd", "/k/C/etc/passwd"},
           {"C:", "/k/C"},
           {"göreli\\yol", "/k/göreli/yol"},
       })
    EXPECT_EQ(windows_yolu_esle("/k", d.yol), std::filesystem::path(d.yerel)) << d.yol;
}

TEST(SistemOrtami, DegiskenlerYalnizcaGecerliMetinse) {
  SimuleMakine makine("/k");
  SistemOrtami o(&makine);
  ::setenv("RAVEZ_ORTAM_DENEME", "Girişte", 1);
  EXPECT_EQ(o.degisken("RAVEZ_ORTAM_DENEME"), "Girişte");
  ::setenv("RAVEZ_ORTAM_DENEME", "a\xFF", 1);
  // The byte 0xFF can never appear in UTF-8, so a set variable holding it reads as none, the same
  // as an unset one.
  EXPECT_EQ(o.degisken("RAVEZ_ORTAM_DENEME"), std::nullopt);
  ::setenv("RAVEZ_ORTAM_DENEME", "", 1);
  // An empty value is still a set variable and is kept apart from an unset one.
  EXPECT_EQ(o.degisken("RAVEZ_ORTAM_DENEME"), "");
  ::unsetenv("RAVEZ_ORTAM_DENEME");
  EXPECT_EQ(o.degisken("RAVEZ_ORTAM_DENEME"), std::nullopt);
  EXPECT_EQ(o.surec_no(), static_cast<std::uint32_t>(::getpid()));
  // With a machine rooted at /k, drive paths land under /k/disk rather than directly under the
  // root.
  EXPECT_EQ(o.yerel_yol("C:\\x"), std::filesystem::path("/k/disk/C/x"));
}

TEST(SistemOrtami, BilgisayarAdiYokkenMakineAdi) {
  SistemOrtami o;
  ortak::test::OrtamDegiskeni ad("COMPUTERNAME");
  std::array<char, 256> makine{};
  // Passing one byte less than the buffer keeps its last byte zero, so the name is terminated even
  // if it is cut short.
  ASSERT_EQ(::gethostname(makine.data(), makine.size() - 1), 0);
  ad.kaldir();
  EXPECT_EQ(o.degisken("COMPUTERNAME"), std::string(makine.data()));
  ad.ayarla("");
  EXPECT_EQ(o.degisken("COMPUTERNAME"), "") << "an empty name stays empty";
  ad.ayarla("MASA-1");
  EXPECT_EQ(o.degisken("COMPUTERNAME"), "MASA-1");
}
