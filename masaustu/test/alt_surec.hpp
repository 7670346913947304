#pragma once
// A child process of one test with pipes to its standard input and output, read line by line.
// The destructor ends it (SIGKILL) and reaps it.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ortak/tanimlayici.hpp"

namespace masaustu::test {

class AltSurec {
 public:
  // Starts `yol` with `argumanlar` (argv[0] excluded) and `ortam` added to this process's
  // environment. Throws std::runtime_error when it cannot be started.
  AltSurec(std::string yol, std::vector<std::string> argumanlar,
           std::vector<std::pair<std::string, std::string>> ortam = {});
  ~AltSurec();
  AltSurec(const AltSurec&) = delete;
  AltSurec& operator=(const AltSurec&) = delete;

  // Writes one line (a line feed is added).
  void yaz(const std::string& satir);
  // The next line of its output; none when none came within `sure` or the output closed.
  std::optional<std::string> satir(std::chrono::milliseconds sure = std::chrono::seconds(15));
  // Asks it to end (SIGTERM) and waits for it; its exit code, 128 + the signal when one ended it.
  int durdur();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  ortak::Tanimlayici girdi_;
  ortak::Tanimlayici cikti_;
  std::string tampon_;
};

}  // namespace masaustu::test
