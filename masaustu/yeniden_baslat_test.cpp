#include "masaustu/yeniden_baslat.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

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

}  // namespace
}  // namespace masaustu
