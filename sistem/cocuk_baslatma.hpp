#pragma once
// What a forked child does up to exec, and how its parent learns whether the exec failed. Only
// async-signal-safe calls may follow a fork in a threaded process, so everything the child uses is
// made before the fork.
#include <sys/types.h>

namespace sistem {

struct CocukHazirligi {
  const char* yol = nullptr;  // what execve runs
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int girdi = -1;  // its standard input; -1: the parent's
  int cikti = -1;  // its standard output and error; -1: the parent's
  bool kendi_grubu = false;  // a process group of its own
  // The signal it gets when the thread that forked it ends (0: none; the system sends it again each
  // time it hands the child on to another of the parent's threads that then ends), and the
  // parent's process id: a parent gone before the child asked for it is seen by the child, which
  // then starts nothing.
  int olum_sinyali = 0;
  pid_t ebeveyn = 0;
};

// Runs in the child: its group and death signal as asked, the signals the program handles,
// SIGPIPE and the death signal back to their defaults and none blocked (an ignored SIGPIPE stays
// ignored across exec, and a shell script cannot undo it), its standard streams, every other
// descriptor closed on exec, then execve. When that fails, errno goes into `hata_borusu` (the
// write end of a close-on-exec pipe) and the child exits with 127.
[[noreturn]] void cocukta_calistir(const CocukHazirligi& h, int hata_borusu);

// Writes `hata_no` into the pipe and exits with 127: the child's failure before exec.
[[noreturn]] void hatayi_yaz_ve_cik(int hata_borusu, int hata_no);

// In the parent, on the read end of that pipe once only the child holds its write end: 0 when the
// child reached exec (the pipe closed empty), else the errno it failed with.
int exec_hatasi(int okuma_ucu);

}  // namespace sistem
