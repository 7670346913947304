#pragma once
// A child program for benchmarks: started without a shell, its standard output read line by line
// through a pipe or thrown away, ended and reaped at the latest by the destructor.
#include <sys/types.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "ortak/hata.hpp"

namespace ortak::test {

class AltSurec {
 public:
  enum class Cikti {
    Oku,    // standard output through a pipe, standard error the caller's
    At,     // standard output thrown away, standard error the caller's
    Sessiz  // both thrown away
  };
  // `program`: a path (no PATH lookup).
  static ortak::Sonuc<AltSurec> baslat(const std::string& program, const std::vector<std::string>& argumanlar,
                                       Cikti cikti);
  AltSurec(AltSurec&& o) noexcept;
  AltSurec& operator=(AltSurec&& o) noexcept;
  AltSurec(const AltSurec&) = delete;
  AltSurec& operator=(const AltSurec&) = delete;
  ~AltSurec();  // bitir() when it still runs

  pid_t pid() const { return pid_; }
  // The next line of its output without the line end; none once the output has ended.
  std::optional<std::string> satir_oku();
  // Stops reading its output, sends `sinyal` and waits for the end; the raw wait status.
  int bitir(int sinyal = SIGTERM);
  // Waits until it ends by itself; the raw wait status.
  int bekle();

 private:
  AltSurec() = default;
  void kapat();
  pid_t pid_ = -1;
  int okuma_ = -1;
  std::string tampon_;
};

}  // namespace ortak::test
