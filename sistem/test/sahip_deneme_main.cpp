// A program that owns a child and then ends as its test wants, not by letting the child go:
//   sahip-deneme <signal number> <folder>
// From a thread that ends at once it starts a shell as its owned child, asking for that signal as
// the child's death signal; the shell writes the name of the signal it ends on to <folder>/iz.
// Once the shell is ready and the starting thread is gone, it prints the shell's process id and
// waits for the test's signal: SIGUSR1 makes it leave at once (no destructor runs).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ortak/dosya.hpp"
#include "ortak/test/bekle.hpp"
#include "sistem/calistirici.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int sinyal = std::atoi(argv[1]);
  const fs::path klasor = argv[2];
  // A crash the test plays leaves no core file behind.
  ::prctl(PR_SET_DUMPABLE, 0);
  ::signal(SIGUSR1, [](int) { ::_exit(0); });

  // `wait` returns at once when a trapped signal comes.
  const std::string betik =
      "sleep 600 & for s in HUP INT TERM; do trap \"kill $!; echo $s > '$1/iz'; exit 0\" $s; done; "
      "echo hazir; wait";
  std::optional<sistem::SahipliSurec> cocuk;
  pid_t baslatan = 0;
  std::thread([&] {
    baslatan = ::gettid();
    auto s = sistem::SahipliSurec::baslat("/bin/sh", std::vector<std::string>{"-c", betik, "sh", klasor.string()},
                                          klasor / "gunluk", sinyal);
    if (s) cocuk = std::move(*s);
  }).join();
  if (!cocuk) return 3;
  const auto hazir = [&] { return ortak::dosya_oku(klasor / "gunluk").value_or("") == "hazir\n"; };
  const auto gitti = [&] { return !fs::exists("/proc/self/task/" + std::to_string(baslatan)); };
  if (!ortak::test::bekle(hazir) || !ortak::test::bekle(gitti)) return 4;

  std::printf("%d\n", cocuk->pid());
  std::fflush(stdout);
  for (;;) ::pause();
}
