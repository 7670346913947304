/*
 * Starts a child with posix_spawn, keeping its pid and, in Oku mode, the read end of a pipe on its
 * standard output; the other modes send output to /dev/null. satir_oku fills a buffer from that
 * pipe and cuts it at line ends; bitir closes the pipe, signals and reaps; bekle reaps without
 * signalling. kapat, run by the destructor and by move-assignment, ends any child still known by
 * pid.
 */
#include "ortak/test/alt_surec.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace ortak::test {

ortak::Sonuc<AltSurec> AltSurec::baslat(const std::string& program, const std::vector<std::string>& argumanlar,
                                        Cikti cikti) {
  const bool ciktiyi_oku = cikti == Cikti::Oku;
  int boru[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 below gives it the write end only,
  // as descriptor 1.
  if (ciktiyi_oku && pipe2(boru, O_CLOEXEC) != 0) return ortak::hata("boru açılamadı", sistem_hatasi(errno));
  posix_spawn_file_actions_t eylemler;
  posix_spawn_file_actions_init(&eylemler);
  if (ciktiyi_oku) {
    posix_spawn_file_actions_adddup2(&eylemler, boru[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&eylemler, 1, "/dev/null", O_WRONLY, 0);
  }
  if (cikti == Cikti::Sessiz) posix_spawn_file_actions_addopen(&eylemler, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : argumanlar) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  AltSurec s;
  const int e = posix_spawn(&s.pid_, program.c_str(), &eylemler, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&eylemler);
  // The parent's copy of the write end is closed so that reading sees end of file once the child's
  // copy is gone.
  if (ciktiyi_oku) close(boru[1]);
  if (e != 0) {
    if (ciktiyi_oku) close(boru[0]);
    s.pid_ = -1;
    return ortak::hata(program + " başlatılamadı", sistem_hatasi(e));
  }
  s.okuma_ = ciktiyi_oku ? boru[0] : -1;
  return s;
}

AltSurec::AltSurec(AltSurec&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)), okuma_(std::exchange(o.okuma_, -1)), tampon_(std::move(o.tampon_)) {}

AltSurec& AltSurec::operator=(AltSurec&& o) noexcept {
  if (this != &o) {
    kapat();
    pid_ = std::exchange(o.pid_, -1);
    okuma_ = std::exchange(o.okuma_, -1);
    tampon_ = std::move(o.tampon_);
  }
  return *this;
}

AltSurec::~AltSurec() { kapat(); }

void AltSurec::kapat() {
  if (pid_ > 0) bitir();
  if (okuma_ >= 0) close(okuma_);
  okuma_ = -1;
}

std::optional<std::string> AltSurec::satir_oku() {
  for (;;) {
    if (auto n = tampon_.find('\n'); n != std::string::npos) {
      std::string satir = tampon_.substr(0, n);
      tampon_.erase(0, n + 1);
      return satir;
    }
    if (okuma_ < 0) return std::nullopt;
    char parca[4096];
    const ssize_t n = read(okuma_, parca, sizeof parca);
    if (n < 0 && errno == EINTR) continue;
    // End of output or a read error ends reading; a last line without a line end still comes back
    // once, so output "a\nb" gives "a", then "b", then none.
    if (n <= 0) {
      close(okuma_);
      okuma_ = -1;
      if (tampon_.empty()) return std::nullopt;
      return std::exchange(tampon_, {});
    }
    tampon_.append(parca, static_cast<std::size_t>(n));
  }
}

int AltSurec::bitir(int sinyal) {
  // Nobody reads any more: a child blocked on a full pipe gets an error instead of waiting forever.
  if (okuma_ >= 0) close(okuma_);
  okuma_ = -1;
  if (pid_ <= 0) return 0;
  kill(pid_, sinyal);
  return bekle();
}

int AltSurec::bekle() {
  if (pid_ <= 0) return 0;
  int durum = 0;
  // Retries only when interrupted by a signal.
  while (waitpid(pid_, &durum, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return durum;
}

}  // namespace ortak::test
