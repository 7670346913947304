#include "masaustu/yeniden_baslat.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ortak/dosya.hpp"

#include <gtest/gtest.h>

namespace masaustu {
namespace {

// The restarted process is this test again: it finds the mark in its environment and reports
// whether the descriptor opened without close-on-exec before the restart was closed.
TEST(YenidenBaslatDeathTest, AyniProgramAyniArgumanlarlaTanimlayicilarKapaliBaslar) {
  if (const char* fd = std::getenv("MASAUSTU_YENIDEN_FD")) _exit(::fcntl(std::atoi(fd), F_GETFD) == -1 ? 42 : 43);
  EXPECT_EXIT(
      {
        int fd = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
        ::setenv("MASAUSTU_YENIDEN_FD", std::to_string(fd).c_str(), 1);
        auto r = sureci_yenile();
        std::fprintf(stderr, "%s\n", r.error().mesaj.c_str());
        _exit(1);
      },
      ::testing::ExitedWithCode(42), "");
}

// After an update the new file stands at the program's path: that path is what runs, not the
// running process's own (old) file.
TEST(YenidenBaslatDeathTest, VerilenYoldakiProgramCalisir) {
  char sablon[] = "/tmp/yeniden-XXXXXX";
  ASSERT_NE(::mkdtemp(sablon), nullptr);
  std::filesystem::path yeni = std::filesystem::path(sablon) / "program";
  ASSERT_TRUE(ortak::atomik_yaz(yeni, "#!/bin/sh\nexit 42\n", std::filesystem::perms(0755)));
  EXPECT_EXIT(
      {
        auto r = sureci_yenile(yeni);
        std::fprintf(stderr, "%s\n", r.error().mesaj.c_str());
        _exit(1);
      },
      ::testing::ExitedWithCode(42), "");
  auto r = sureci_yenile(std::filesystem::path(sablon) / "yok");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().mesaj.starts_with("program yeniden başlatılamadı: ")) << r.error().mesaj;
  std::filesystem::remove_all(sablon);
}

}  // namespace
}  // namespace masaustu
