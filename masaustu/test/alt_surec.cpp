/*
 * Starts a program as a child process with pipes on its standard input and output, then lets a
 * test write lines to it and read its output line by line with a deadline. The constructor builds
 * the environment and argument arrays, spawns the child, and keeps only the parent's ends of the
 * two pipes. `satir` buffers whatever arrives and hands out one line at a time, keeping the rest
 * in `tampon_` for the next call. `durdur` ends the child with SIGTERM and reaps it, setting
 * `pid_` to -1 so the destructor then does nothing; otherwise the destructor sends SIGKILL.
 */
#include "masaustu/test/alt_surec.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>

#include "ortak/hata.hpp"

extern char** environ;

namespace masaustu::test {

AltSurec::AltSurec(std::string yol, std::vector<std::string> argumanlar,
                   std::vector<std::pair<std::string, std::string>> ortam) {
  // A child that ended must not take the test with it on the next write.
  ::signal(SIGPIPE, SIG_IGN);
  int girdi[2], cikti[2];
  // O_CLOEXEC keeps the pipes out of the child, except fds 0 and 1: dup2 in the spawn actions
  // makes copies without the close-on-exec flag.
  if (::pipe2(girdi, O_CLOEXEC) != 0 || ::pipe2(cikti, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  girdi_ = ortak::Tanimlayici(girdi[1]);
  // The child's ends are held only until the spawn; when they close here, the parent sees end of
  // output once the child exits.
  ortak::Tanimlayici okuma(girdi[0]);
  cikti_ = ortak::Tanimlayici(cikti[0]);
  ortak::Tanimlayici yazma(cikti[1]);

  std::map<std::string, std::string> degiskenler;
  for (char** e = environ; *e; ++e) {
    std::string_view s(*e);
    auto esit = s.find('=');
    // Collected into a map so a name given in `ortam` replaces the inherited value instead of
    // appearing twice.
    if (esit != std::string_view::npos) degiskenler[std::string(s.substr(0, esit))] = s.substr(esit + 1);
  }
  for (auto& [ad, deger] : ortam) degiskenler[ad] = deger;
  std::vector<std::string> ortam_metni;
  for (auto& [ad, deger] : degiskenler) ortam_metni.push_back(ad + "=" + deger);
  std::vector<char*> envp;
  for (auto& s : ortam_metni) envp.push_back(s.data());
  envp.push_back(nullptr);
  // argv[0] is the path itself; the strings point into locals that outlive the spawn call.
  std::vector<char*> argv{yol.data()};
  for (auto& a : argumanlar) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t eylemler;
  posix_spawn_file_actions_init(&eylemler);
  posix_spawn_file_actions_adddup2(&eylemler, okuma.fd(), 0);
  posix_spawn_file_actions_adddup2(&eylemler, yazma.fd(), 1);
  int r = ::posix_spawn(&pid_, yol.c_str(), &eylemler, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&eylemler);
  if (r != 0) throw std::runtime_error(yol + " başlatılamadı: " + ortak::sistem_hatasi(r));
}

AltSurec::~AltSurec() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int durum = 0;
  while (::waitpid(pid_, &durum, 0) < 0 && errno == EINTR) {
  }
}

void AltSurec::yaz(const std::string& satir) { (void)ortak::hepsini_yaz(girdi_.fd(), satir + "\n"); }

std::optional<std::string> AltSurec::satir(std::chrono::milliseconds sure) {
  auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    if (auto satir_sonu = tampon_.find('\n'); satir_sonu != std::string::npos) {
      auto s = tampon_.substr(0, satir_sonu);
      tampon_.erase(0, satir_sonu + 1);
      return s;
    }
    auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
    // Checked after the buffer, so a line already buffered is returned even when the time is up.
    if (kalan.count() <= 0) return std::nullopt;
    pollfd p{cikti_.fd(), POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(kalan.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char parca[4096];
    auto n = ::read(cikti_.fd(), parca, sizeof parca);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the child closed its output; a partial line left in the buffer is not returned.
    if (n <= 0) return std::nullopt;
    tampon_.append(parca, static_cast<std::size_t>(n));
  }
}

int AltSurec::durdur() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int durum = 0;
  while (::waitpid(pid_, &durum, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A child ended by SIGTERM (15) gives 143.
  if (WIFSIGNALED(durum)) return 128 + WTERMSIG(durum);
  return WEXITSTATUS(durum);
}

}  // namespace masaustu::test
