#pragma once
// Running the system's command-line tools and collecting what they print.
#include <filesystem>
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
// been reaped; calls from several threads are independent.
class SurecCalistirici final : public Calistirici {
 public:
  ortak::Sonuc<IslemSonucu> calistir(const Program& program, std::span<const std::string> argumanlar,
                                     bool pencere_yok) override;
};

}  // namespace sistem
