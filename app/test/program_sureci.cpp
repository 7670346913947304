/*
 * Starts a program as a child process through posix_spawn and lets a test read its standard
 * output, wait for it and signal it. The child's environment is the parent's with display
 * variables removed, the data-folder paths set and the caller's overrides applied. Standard output
 * goes into a pipe that satir reads line by line through tampon_, and standard error goes into a
 * numbered file in the data folder. calisiyor and bekle reap the child without blocking. Once the
 * child is reaped, bitti stores its exit code and sets pid_ to -1, so the destructor neither kills
 * nor waits on a pid that is gone.
 */
#include "app/test/program_sureci.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "ortak/dosya.hpp"

extern char** environ;

namespace app::test {

namespace ch = std::chrono;
namespace fs = std::filesystem;

ProgramSureci::ProgramSureci(const fs::path& program, const fs::path& veri, std::map<std::string, std::string> ek_ortam,
                             std::vector<std::string> argumanlar) {
  // Shared by every instance, so each process started in one test run gets its own error file:
  // stderr-0.txt, then stderr-1.txt, and so on.
  static std::atomic<int> sayac{0};
  std::map<std::string, std::string> ortam;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    auto i = s.find('=');
    if (i != std::string::npos) ortam[s.substr(0, i)] = s.substr(i + 1);
  }
  for (auto ad : {"DISPLAY", "WAYLAND_DISPLAY", "RAVEZ_SANAL_MAKINE", "RAVEZ_GOREV_YETKISI"}) ortam.erase(ad);
  ortam["APPDATA"] = veri.string();
  ortam["HOME"] = veri.string();
  ortam["XDG_CONFIG_HOME"] = (veri / "config").string();
  ortam["COMPUTERNAME"] = "DENEME-PC";
  ortam["RAVEZ_DENEME_PORTLARI"] = "0,0,0";
  ortam["RAVEZ_DENEME_TEK_ORNEK_PORTU"] = "0";
  // Applied after the defaults so it overrides them; an empty value erases, so {"HOME", ""} leaves
  // the child with no HOME at all.
  for (auto& [a, d] : ek_ortam) {
    if (d.empty())
      ortam.erase(a);
    else
      ortam[a] = d;
  }
  std::vector<std::string> satirlar;
  for (auto& [a, d] : ortam) satirlar.push_back(a + "=" + d);
  std::vector<char*> envp;
  // envp points into satirlar, so satirlar must stay alive until posix_spawn has returned.
  for (auto& s : satirlar) envp.push_back(s.data());
  envp.push_back(nullptr);

  fs::create_directories(veri);
  hata_dosyasi_ = veri / ("stderr-" + std::to_string(sayac++) + ".txt");
  int boru[2];
  // Both ends are close-on-exec; the child still gets the write end because the dup2 onto fd 1
  // makes a copy without that flag.
  if (::pipe2(boru, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t f;
  posix_spawn_file_actions_init(&f);
  posix_spawn_file_actions_adddup2(&f, boru[1], 1);
  posix_spawn_file_actions_addopen(&f, 2, hata_dosyasi_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string yol = program;
  std::vector<std::string> a{yol};
  a.insert(a.end(), argumanlar.begin(), argumanlar.end());
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  // When the spawn fails, pid_ stays -1, so calisiyor returns false and bekle returns an empty
  // kod_ at once.
  if (::posix_spawn(&pid_, yol.c_str(), &f, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&f);
  ::close(boru[1]);
  cikti_ = boru[0];
}

ProgramSureci::~ProgramSureci() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(cikti_);
}

std::optional<std::string> ProgramSureci::satir(std::string_view onek, ch::milliseconds sure) {
  auto son = ch::steady_clock::now() + sure;
  for (;;) {
    // Lines without the prefix are dropped; a partial last line stays in tampon_ until the rest of
    // it arrives.
    for (auto i = tampon_.find('\n'); i != std::string::npos; i = tampon_.find('\n')) {
      auto s = tampon_.substr(0, i);
      tampon_.erase(0, i + 1);
      if (s.starts_with(onek)) return s;
    }
    auto kalan = ch::duration_cast<ch::milliseconds>(son - ch::steady_clock::now()).count();
    if (kalan <= 0) return std::nullopt;
    pollfd p{cikti_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(kalan)) <= 0) return std::nullopt;
    char b[4096];
    auto n = ::read(cikti_, b, sizeof b);
    // A return of 0 means the child closed its standard output.
    if (n <= 0) return std::nullopt;
    tampon_.append(b, static_cast<std::size_t>(n));
  }
}

bool ProgramSureci::calisiyor() {
  if (pid_ <= 0) return false;
  int durum = 0;
  auto r = ::waitpid(pid_, &durum, WNOHANG);
  if (r == 0) return true;
  // When waitpid fails and returns -1, pid_ is left unchanged.
  if (r == pid_) bitti(durum);
  return false;
}

std::optional<int> ProgramSureci::bekle(ch::milliseconds sure) {
  auto son = ch::steady_clock::now() + sure;
  while (ch::steady_clock::now() < son) {
    int durum = 0;
    if (pid_ > 0 && ::waitpid(pid_, &durum, WNOHANG) == pid_) {
      bitti(durum);
      return kod_;
    }
    if (pid_ <= 0) return kod_;
    std::this_thread::sleep_for(ch::milliseconds(20));
  }
  return std::nullopt;
}

void ProgramSureci::sinyal(int s) {
  if (pid_ > 0) ::kill(pid_, s);
}

std::string ProgramSureci::hata_ciktisi() const { return ortak::dosya_oku(hata_dosyasi_).value_or(""); }

void ProgramSureci::bitti(int durum) {
  pid_ = -1;
  // For example, a normal exit(3) gives 3, and SIGKILL (signal 9) gives 137.
  kod_ = WIFEXITED(durum) ? WEXITSTATUS(durum) : 128 + WTERMSIG(durum);
}

}  // namespace app::test
