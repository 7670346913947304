#include "sistem/cocuk_baslatma.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace sistem {

namespace {

// `kaynak` as descriptor `hedef`, open across exec.
bool yerlestir(int kaynak, int hedef) {
  if (kaynak == hedef) return ::fcntl(hedef, F_SETFD, 0) == 0;
  return ::dup2(kaynak, hedef) == hedef;
}

}  // namespace

void hatayi_yaz_ve_cik(int hata_borusu, int hata_no) {
  [[maybe_unused]] auto n = ::write(hata_borusu, &hata_no, sizeof hata_no);
  ::_exit(127);
}

void cocukta_calistir(const CocukHazirligi& h, int hata_borusu) {
  if (h.kendi_grubu && ::setpgid(0, 0) != 0) hatayi_yaz_ve_cik(hata_borusu, errno);
  if (h.olum_sinyali) {
    if (::prctl(PR_SET_PDEATHSIG, h.olum_sinyali) != 0) hatayi_yaz_ve_cik(hata_borusu, errno);
    // The parent ended between the fork and the line above: nobody is left to end this one.
    if (::getppid() != h.ebeveyn) ::_exit(127);
  }
  // A handler of the program's must not run here before exec; the death signal must end the
  // child, or reach the handler the program it runs sets for it, even where ours ignores it.
  struct sigaction varsayilan {};
  varsayilan.sa_handler = SIG_DFL;
  sigemptyset(&varsayilan.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction su_an {};
    if (::sigaction(s, nullptr, &su_an) != 0) continue;
    const bool yakalaniyor = su_an.sa_handler != SIG_DFL && su_an.sa_handler != SIG_IGN;
    if (yakalaniyor || s == SIGPIPE || s == h.olum_sinyali) ::sigaction(s, &varsayilan, nullptr);
  }
  sigset_t bos;
  sigemptyset(&bos);
  ::sigprocmask(SIG_SETMASK, &bos, nullptr);
  if (h.girdi >= 0 && !yerlestir(h.girdi, STDIN_FILENO)) hatayi_yaz_ve_cik(hata_borusu, errno);
  if (h.cikti >= 0 && (!yerlestir(h.cikti, STDOUT_FILENO) || !yerlestir(h.cikti, STDERR_FILENO)))
    hatayi_yaz_ve_cik(hata_borusu, errno);
  // Descriptors opened without the flag (the host's sockets, libraries' pipes) must not live on in
  // the child: it would hold our ports after we quit.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execve(h.yol, h.argv, h.envp);
  hatayi_yaz_ve_cik(hata_borusu, errno);
}

int exec_hatasi(int okuma_ucu) {
  int hata_no = 0;
  ssize_t n;
  while ((n = ::read(okuma_ucu, &hata_no, sizeof hata_no)) < 0 && errno == EINTR) {
  }
  return n == sizeof hata_no ? hata_no : 0;
}

}  // namespace sistem
