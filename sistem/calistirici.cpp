#include "sistem/calistirici.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "ortak/tanimlayici.hpp"
#include "sistem/cocuk_baslatma.hpp"

extern char** environ;

namespace sistem {

using ortak::hata;
using ortak::Sonuc;
using ortak::sistem_hatasi;
using ortak::Tanimlayici;

namespace {

// The inherited environment with the program's variables set over it.
std::vector<std::string> ortam_hazirla(const Program& p) {
  std::vector<std::string> ortam;
  for (char** e = environ; e && *e; ++e) {
    std::string_view satir = *e;
    auto ad = satir.substr(0, satir.find('='));
    bool ezilir = false;
    for (auto& [k, v] : p.ortam) ezilir = ezilir || k == ad;
    if (!ezilir) ortam.emplace_back(satir);
  }
  for (auto& [k, v] : p.ortam) ortam.push_back(k + "=" + v);
  return ortam;
}

std::vector<char*> isaretciler(std::vector<std::string>& v) {
  std::vector<char*> r;
  for (auto& s : v) r.push_back(s.data());
  r.push_back(nullptr);
  return r;
}

// The child's start attributes: none of our blocked signals, and SIGPIPE, which the program ignores
// for its own sockets, back to its default (an ignored signal stays ignored across exec, and a
// shell script cannot undo that).
struct Nitelikler {
  posix_spawnattr_t n;
  Nitelikler() {
    posix_spawnattr_init(&n);
    posix_spawnattr_setflags(&n, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t maske;
    sigemptyset(&maske);
    posix_spawnattr_setsigmask(&n, &maske);
    sigaddset(&maske, SIGPIPE);
    posix_spawnattr_setsigdefault(&n, &maske);
  }
  ~Nitelikler() { posix_spawnattr_destroy(&n); }
  Nitelikler(const Nitelikler&) = delete;
  Nitelikler& operator=(const Nitelikler&) = delete;
};

// Reads both pipes until both are closed; reading them together keeps a child that fills one pipe
// while we wait on the other from blocking forever.
Sonuc<> oku(Tanimlayici& cikti_fd, Tanimlayici& hata_fd, IslemSonucu& sonuc) {
  std::array<char, 16384> tampon;
  while (cikti_fd.acik() || hata_fd.acik()) {
    std::array<pollfd, 2> p{pollfd{cikti_fd.fd(), POLLIN, 0}, pollfd{hata_fd.fd(), POLLIN, 0}};
    if (::poll(p.data(), p.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return hata(sistem_hatasi(errno));
    }
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || p[i].revents == 0) continue;
      Tanimlayici& fd = i == 0 ? cikti_fd : hata_fd;
      auto n = ::read(fd.fd(), tampon.data(), tampon.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fd = Tanimlayici();
        continue;
      }
      (i == 0 ? sonuc.cikti : sonuc.hata_cikti).append(tampon.data(), static_cast<std::size_t>(n));
    }
  }
  return {};
}

// Forks the owned children. A child's death signal comes when the thread that forked it ends, not
// when its process does, and the threads that start children (a bridge's watcher) may end while
// the program runs on: this one is made at the first start and lives as long as the process, never
// joined. Every signal is blocked on it, so that none meant for the program is taken here, nor in
// a child before it has set its own.
class CatalIpligi {
 public:
  // The process's one. Error: the system's text when it cannot be made.
  static Sonuc<CatalIpligi*> al() {
    static std::mutex kilit;
    static CatalIpligi* ip = nullptr;
    std::lock_guard k(kilit);
    if (ip) return ip;
    auto yeni = std::make_unique<CatalIpligi>();
    sigset_t hepsi, eski;
    sigfillset(&hepsi);
    ::pthread_sigmask(SIG_SETMASK, &hepsi, &eski);
    try {
      std::thread([i = yeni.get()] { i->dongu(); }).detach();
    } catch (const std::system_error& e) {
      ::pthread_sigmask(SIG_SETMASK, &eski, nullptr);
      return hata(sistem_hatasi(e.code().value()));
    }
    ::pthread_sigmask(SIG_SETMASK, &eski, nullptr);
    ip = yeni.release();
    return ip;
  }

  // Runs `is` on the thread; returns once it has run.
  void calistir(const std::function<void()>& is) {
    std::lock_guard sira(sira_);
    std::unique_lock k(kilit_);
    is_ = &is;
    degisti_.notify_all();
    degisti_.wait(k, [&] { return is_ == nullptr; });
  }

 private:
  [[noreturn]] void dongu() {
    ::pthread_setname_np(::pthread_self(), "catal");
    std::unique_lock k(kilit_);
    for (;;) {
      degisti_.wait(k, [&] { return is_ != nullptr; });
      (*is_)();
      is_ = nullptr;
      degisti_.notify_all();
    }
  }

  std::mutex sira_;  // one request at a time
  std::mutex kilit_;
  std::condition_variable degisti_;
  const std::function<void()>* is_ = nullptr;
};

struct SurecDurumu {
  char durum = 0;  // 'Z', 'X': ended, not yet reaped
  long grup = 0;
};

// What /proc/<pid>/stat says of a process; none once it is gone.
std::optional<SurecDurumu> durumu_oku(const std::filesystem::path& stat) {
  char tampon[512];
  int fd = ::open(stat.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto n = ::read(fd, tampon, sizeof tampon - 1);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  // "pid (name) state ppid pgrp ...": the name may hold anything, up to the last ')'.
  std::string_view satir(tampon, static_cast<std::size_t>(n));
  auto son = satir.rfind(')');
  if (son == std::string_view::npos) return std::nullopt;
  SurecDurumu d;
  long ebeveyn = 0;
  if (std::sscanf(std::string(satir.substr(son + 1)).c_str(), " %c %ld %ld", &d.durum, &ebeveyn, &d.grup) != 3)
    return std::nullopt;
  return d;
}

bool calisiyor(const SurecDurumu& d) { return d.durum != 'Z' && d.durum != 'X'; }

// Whether a process of the group runs. A member that has ended but that nobody has reaped yet (a
// container's first process may never reap what it inherits) writes nothing and does not count.
bool grup_yasiyor(pid_t grup) {
  if (::kill(-grup, 0) != 0 && errno == ESRCH) return false;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    auto ad = e.path().filename().string();
    if (ad.find_first_not_of("0123456789") != std::string::npos) continue;
    auto d = durumu_oku(e.path() / "stat");
    if (d && d->grup == grup && calisiyor(*d)) return true;
  }
  return false;
}

}  // namespace

bool surec_yasiyor(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  auto d = durumu_oku(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
  return d && calisiyor(*d);
}

Sonuc<IslemSonucu> SurecCalistirici::calistir(const Program& program, std::span<const std::string> argumanlar,
                                             bool /*pencere_yok: there are no console windows here*/) {
  if (!program.yol.is_absolute()) return hata(fmt::format("{}: {}", program.yol.string(), sistem_hatasi(EINVAL)));

  int p1[2], p2[2];
  if (::pipe2(p1, O_CLOEXEC) != 0) return hata(sistem_hatasi(errno));
  Tanimlayici cikti_oku(p1[0]), cikti_yaz(p1[1]);
  if (::pipe2(p2, O_CLOEXEC) != 0) return hata(sistem_hatasi(errno));
  Tanimlayici hata_oku(p2[0]), hata_yaz(p2[1]);

  posix_spawn_file_actions_t eylemler;
  posix_spawn_file_actions_init(&eylemler);
  posix_spawn_file_actions_addopen(&eylemler, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&eylemler, cikti_yaz.fd(), 1);
  posix_spawn_file_actions_adddup2(&eylemler, hata_yaz.fd(), 2);
  // Nothing else of ours crosses over: descriptors opened without the flag would outlive us in it.
  posix_spawn_file_actions_addclosefrom_np(&eylemler, 3);

  Nitelikler nitelik;

  std::vector<std::string> arg{program.yol.string()};
  arg.insert(arg.end(), argumanlar.begin(), argumanlar.end());
  auto ortam = ortam_hazirla(program);
  auto argv = isaretciler(arg);
  auto envp = isaretciler(ortam);

  pid_t pid = -1;
  int r = ::posix_spawn(&pid, program.yol.c_str(), &eylemler, &nitelik.n, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&eylemler);
  if (r != 0) return hata(sistem_hatasi(r));

  // Only the child may hold the write ends, or the reads below never see the end.
  cikti_yaz = Tanimlayici();
  hata_yaz = Tanimlayici();

  IslemSonucu sonuc;
  auto okundu = oku(cikti_oku, hata_oku, sonuc);
  cikti_oku = Tanimlayici();
  hata_oku = Tanimlayici();

  int durum = 0;
  while (::waitpid(pid, &durum, 0) < 0) {
    if (errno != EINTR) return hata(sistem_hatasi(errno));
  }
  if (!okundu) return hata(okundu.error());
  sonuc.cikis_kodu = WIFEXITED(durum) ? WEXITSTATUS(durum) : 128 + WTERMSIG(durum);
  return sonuc;
}

Sonuc<SahipliSurec> SahipliSurec::baslat(const std::filesystem::path& program, std::span<const std::string> argumanlar,
                                         const std::optional<std::filesystem::path>& cikti, int olum_sinyali) {
  if (!program.is_absolute()) return hata(fmt::format("{}: {}", program.string(), sistem_hatasi(EINVAL)));
  auto catal = CatalIpligi::al();
  if (!catal) return hata(catal.error());
  Tanimlayici girdi(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!girdi.acik()) return hata(sistem_hatasi(errno));
  Tanimlayici gunluk;
  if (cikti) {
    gunluk = Tanimlayici(::open(cikti->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!gunluk.acik()) return hata(sistem_hatasi(errno));
  }
  std::vector<std::string> arg{program.string()};
  arg.insert(arg.end(), argumanlar.begin(), argumanlar.end());
  auto argv = isaretciler(arg);
  // Its own group, so that its helpers can be ended with it.
  const CocukHazirligi hazirlik{.yol = program.c_str(),
                                .argv = argv.data(),
                                .envp = environ,
                                .girdi = girdi.fd(),
                                .cikti = gunluk.fd(),
                                .kendi_grubu = true,
                                .olum_sinyali = olum_sinyali,
                                .ebeveyn = ::getpid()};
  int boru[2];
  if (::pipe2(boru, O_CLOEXEC) != 0) return hata(sistem_hatasi(errno));
  Tanimlayici hata_oku(boru[0]), hata_yaz(boru[1]);
  pid_t pid = -1;
  int catal_hatasi = 0;
  (*catal)->calistir([&] {
    pid = ::fork();
    if (pid == 0) cocukta_calistir(hazirlik, hata_yaz.fd());
    if (pid < 0) catal_hatasi = errno;
  });
  if (pid < 0) return hata(sistem_hatasi(catal_hatasi));
  // Only the child may hold the write end, or the read below never sees the exec close it.
  hata_yaz = Tanimlayici();
  if (int e = exec_hatasi(hata_oku.fd())) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return hata(sistem_hatasi(e));
  }
  return SahipliSurec(pid);
}

SahipliSurec::SahipliSurec(SahipliSurec&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)), bicildi_(std::exchange(o.bicildi_, false)) {}

SahipliSurec& SahipliSurec::operator=(SahipliSurec&& o) noexcept {
  if (this != &o) {
    std::swap(pid_, o.pid_);
    std::swap(bicildi_, o.bicildi_);
  }
  return *this;
}

SahipliSurec::~SahipliSurec() {
  if (!bitti()) sonlandir(std::chrono::seconds(1));
}

bool SahipliSurec::bitti() {
  if (pid_ < 0) return true;
  if (!bicildi_) {
    pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) bicildi_ = true;
  }
  if (!bicildi_) return false;
  // The group's id stays taken while a member lives, so it names no one else's processes.
  if (grup_yasiyor(pid_)) return false;
  pid_ = -1;
  return true;
}

bool SahipliSurec::bekle(std::chrono::milliseconds sure) {
  auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    if (bitti()) return true;
    if (std::chrono::steady_clock::now() >= son) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void SahipliSurec::sonlandir(std::chrono::milliseconds pay) {
  if (bitti()) return;
  // The program itself first, so that it ends its helpers and cleans up as it does when asked; the
  // group only when it is gone already and left them.
  ::kill(bicildi_ ? -pid_ : pid_, SIGTERM);
  if (bekle(pay)) return;
  ::kill(-pid_, SIGKILL);
  bekle(pay);
}

}  // namespace sistem
