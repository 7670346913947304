/*
 * Restarts a program with the argument vector this process was started with, read from
 * /proc/self/cmdline, after marking every descriptor above 2 close-on-exec.
 */
#include "masaustu/yeniden_baslat.hpp"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "ortak/dosya.hpp"

namespace masaustu {

ortak::Sonuc<> sureci_yenile(const std::filesystem::path& program) {
  auto satir = ortak::dosya_oku("/proc/self/cmdline");
  if (!satir) return ortak::hata(satir.error());
  std::vector<std::string> argumanlar;
  std::size_t bas = 0;
  // The arguments are NUL-separated: "a\0b\0" gives {"a", "b"}, and the final NUL adds no empty
  // argument because bas then equals the size.
  while (bas < satir->size()) {
    auto son = satir->find('\0', bas);
    if (son == std::string::npos) son = satir->size();
    argumanlar.push_back(satir->substr(bas, son - bas));
    bas = son + 1;
  }
  std::vector<char*> argv;
  for (auto& a : argumanlar) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Whatever was opened without the flag (sockets of libraries, pipes) must not leak into the new run.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv returned, so errno holds its failure.
  return ortak::hata(ortak::Hata::sebepli("program yeniden başlatılamadı", ortak::sistem_hatasi(errno)));
}

}  // namespace masaustu
