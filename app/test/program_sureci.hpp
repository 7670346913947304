#pragma once
// The built program as a child process of a test: the environment of a machine of its own (data
// folder, home, free ports, no display), its standard output read line by line, its standard error
// kept in a file, and killed when the test leaves it running.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::test {

class ProgramSureci {
 public:
  // Starts `program` with `argumanlar` after its path; APPDATA and HOME are `veri`, standard error
  // goes to `veri`/stderr-{n}.txt. `ek_ortam` is set on top (an empty value removes the variable).
  ProgramSureci(const std::filesystem::path& program, const std::filesystem::path& veri,
                std::map<std::string, std::string> ek_ortam = {}, std::vector<std::string> argumanlar = {});
  ~ProgramSureci();
  ProgramSureci(const ProgramSureci&) = delete;
  ProgramSureci& operator=(const ProgramSureci&) = delete;

  // The first line of standard output that starts with `onek`, within `sure`.
  std::optional<std::string> satir(std::string_view onek, std::chrono::milliseconds sure);
  bool calisiyor();
  // The exit code (128 + the signal for a signal), or none when it has not ended within `sure`.
  std::optional<int> bekle(std::chrono::milliseconds sure);
  void sinyal(int s);
  // What it wrote to standard error so far.
  std::string hata_ciktisi() const;

 private:
  void bitti(int durum);
  pid_t pid_ = -1;
  int cikti_ = -1;
  std::filesystem::path hata_dosyasi_;
  std::string tampon_;
  std::optional<int> kod_;
};

}  // namespace app::test
