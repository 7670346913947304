#pragma once
// The file dialog of this build: `zenity --file-selection --multiple`, run on a thread of its own
// for each request, so that no caller's thread waits for the user. A dialog still open when the
// program ends ends with it.
#include <filesystem>
#include <memory>
#include <optional>

#include "masaustu/platform.hpp"
#include "sistem/calistirici.hpp"

namespace masaustu {

class ZenitySecici final : public DosyaSecici {
 public:
  // `zenity`: the program's absolute path; none when it is not installed (every request is then
  // answered as cancelled).
  ZenitySecici(std::shared_ptr<sistem::Calistirici> calistirici, std::optional<std::filesystem::path> zenity);
  void sec(std::string baslik, std::function<void(DosyaSecimi)> sonuc) override;

  // zenity on PATH, if any.
  static std::optional<std::filesystem::path> bul();

 private:
  std::shared_ptr<sistem::Calistirici> calistirici_;
  std::optional<std::filesystem::path> zenity_;
};

// What zenity's run means: the chosen paths, one a line, for exit code 0; none otherwise.
DosyaSecimi zenity_sonucu(const sistem::IslemSonucu& sonuc);

}  // namespace masaustu
