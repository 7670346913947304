#pragma once
// Opening an address or showing a file with the desktop's own handler.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ortak/hata.hpp"

namespace sistem {

class Acici {
 public:
  virtual ~Acici() = default;
  // Starts the handler of the address and returns once it is started, without waiting for it.
  // Error: the system's text when the handler cannot be started.
  virtual ortak::Sonuc<> hedef_ac(const std::string& hedef) = 0;
  // Shows the file in the file manager; whether it exists is the file manager's business.
  virtual ortak::Sonuc<> dosyayi_goster(const std::filesystem::path& yol) = 0;
};

// The freedesktop handler `xdg-open` (or a program standing in for it): an address is its one
// argument; a file is shown by opening the folder that holds it.
class XdgAcici final : public Acici {
 public:
  explicit XdgAcici(std::string program = "xdg-open") : program_(std::move(program)) {}
  ortak::Sonuc<> hedef_ac(const std::string& hedef) override;
  ortak::Sonuc<> dosyayi_goster(const std::filesystem::path& yol) override;

 private:
  std::string program_;
};

// The program's path as execve wants it: a name without a slash is looked up in PATH (the usual
// folders when PATH is unset); none when no executable file is found there.
std::optional<std::string> program_yolu(const std::string& program);

// Starts `program` (a path, or a name looked up in PATH) with these arguments, never through a
// shell, and returns once it runs. The child is left to the system (an intermediate process is
// reaped at once and the program is re-parented), so no zombie is left behind and nobody waits
// for it. With `cikti` its standard output and error are appended to that file (created owner-only)
// instead of the caller's. It starts with no signal blocked and SIGPIPE at its default, whatever
// the caller has. Error: the system's text when it cannot be started.
ortak::Sonuc<> baslat_ve_birak(const std::string& program, const std::vector<std::string>& argumanlar,
                               const std::optional<std::filesystem::path>& cikti = std::nullopt);

}  // namespace sistem
