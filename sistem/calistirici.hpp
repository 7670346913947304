#pragma once
// Running the system's command-line tools and collecting what they print; a child process owned
// until it ends.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ortak/hata.hpp"

namespace sistem {

// A program as the program table names it: always an absolute path, never a name looked up on PATH.
struct Program {
  std::filesystem::path yol;
  // Variables set for the child on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> ortam;
};

// The system tools the display platform runs.
struct ProgramTablosu {
  Program schtasks;
  Program pnputil;
};

struct IslemSonucu {
  int cikis_kodu = 0;  // 128 + the signal number when a signal ended it
  std::string cikti;   // standard output
  std::string hata_cikti;  // standard error
};

class Calistirici {
 public:
  virtual ~Calistirici() = default;

  // Starts the program with the arguments (standard input empty), collects standard output and
  // standard error until both close, and waits for it to end. `pencere_yok` asks for no console
  // window where the system would open one. The error is the system's text when the program cannot
  // be started; a relative path is refused.
  virtual ortak::Sonuc<IslemSonucu> calistir(const Program& program, std::span<const std::string> argumanlar,
                                             bool pencere_yok) = 0;
};

// Runs the program as a child process. Each call owns its child and both pipes until the child has
// been reaped; calls from several threads are independent. Like SahipliSurec's, the child starts
// with no signal blocked and SIGPIPE at its default (the program ignores it for its sockets).
class SurecCalistirici final : public Calistirici {
 public:
  ortak::Sonuc<IslemSonucu> calistir(const Program& program, std::span<const std::string> argumanlar,
                                     bool pencere_yok) override;
};

// Whether process `pid` runs: one that has ended but that nobody has reaped yet does not count.
bool surec_yasiyor(pid_t pid);

// A program started as a child in a process group of its own, owned until it and everything it
// started in that group have ended: for a program whose files are ours alone (a browser on the
// program's private profile), so that nothing of it is left writing there once we let it go.
// The destructor ends the group (`sonlandir`) when it is still running. When the program ends
// without ending it (killed, crashed), the child itself gets `olum_sinyali` at once, and may get it
// again as the system hands it from one of the program's dying threads to the next.
class SahipliSurec {
 public:
  // Standard input empty; standard output and error appended to `cikti` (created owner-only) when
  // given. `program`: an absolute path. `olum_sinyali`: the one it ends on best. Error: the
  // system's text.
  static ortak::Sonuc<SahipliSurec> baslat(const std::filesystem::path& program,
                                           std::span<const std::string> argumanlar,
                                           const std::optional<std::filesystem::path>& cikti = std::nullopt,
                                           int olum_sinyali = SIGTERM);
  SahipliSurec(SahipliSurec&& o) noexcept;
  SahipliSurec& operator=(SahipliSurec&& o) noexcept;
  ~SahipliSurec();

  // The child's process id (also its group's); -1 once all of it has ended.
  pid_t pid() const { return pid_; }
  // Whether the child and every process of its group have ended; the child is reaped once it has.
  bool bitti();
  // Waits up to `sure` for that; whether it happened.
  bool bekle(std::chrono::milliseconds sure);
  // SIGTERM to the child (to the group when the child has ended), up to `pay` for the group to end,
  // then SIGKILL to the group and up to `pay` again.
  void sonlandir(std::chrono::milliseconds pay);

 private:
  explicit SahipliSurec(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;    // also the group's id
  bool bicildi_ = false;  // the child itself has been reaped
};

}  // namespace sistem
