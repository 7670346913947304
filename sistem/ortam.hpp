#pragma once
// The process's environment as the display platform sees it: variables, the temporary folder,
// where the machine's Windows paths live, and the process id.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ortak/hata.hpp"
#include "ortak/tanimlayici.hpp"

namespace sistem {

class SimuleMakine;

class Ortam {
 public:
  virtual ~Ortam() = default;

  // The variable's value; none when it is unset or not valid UTF-8.
  virtual std::optional<std::string> degisken(std::string_view ad) const = 0;

  // The folder for temporary files.
  virtual std::filesystem::path gecici_klasor() const = 0;

  // The local path of a fixed Windows path such as "C:\Klasor\dosya".
  virtual std::filesystem::path yerel_yol(std::string_view windows_yolu) const = 0;
  // The folder of a fixed Windows path, open, reached without following a link anywhere on the
  // drive (SimuleMakine::windows_klasoru_ac, whose errors it gives). `olustur`: missing folders are
  // made.
  virtual ortak::Sonuc<ortak::Tanimlayici> windows_klasoru_ac(std::string_view windows_yolu, bool olustur) const = 0;

  virtual std::uint32_t surec_no() const = 0;
};

// Windows drive paths below `kok`: "C:\A\b.inf" is kok/C/A/b.inf. Separators are "\" or "/";
// empty, "." and ".." components are dropped, so the result never leaves `kok`.
std::filesystem::path windows_yolu_esle(const std::filesystem::path& kok, std::string_view yol);
// A Windows path's folder and last name: "C:\A\b.inf" is "C:\A" and "b.inf".
std::pair<std::string_view, std::string_view> windows_yolu_ayir(std::string_view yol);

// This process's environment; the Windows drives are those of `makine`, which outlives it (without
// one, paths are relative and no folder opens). An unset COMPUTERNAME reads as the host name, as
// Windows always sets it.
class SistemOrtami final : public Ortam {
 public:
  explicit SistemOrtami(const SimuleMakine* makine = nullptr) : makine_(makine) {}
  std::optional<std::string> degisken(std::string_view ad) const override;
  std::filesystem::path gecici_klasor() const override;
  std::filesystem::path yerel_yol(std::string_view windows_yolu) const override;
  ortak::Sonuc<ortak::Tanimlayici> windows_klasoru_ac(std::string_view windows_yolu, bool olustur) const override;
  std::uint32_t surec_no() const override;

 private:
  const SimuleMakine* makine_;
};

}  // namespace sistem
