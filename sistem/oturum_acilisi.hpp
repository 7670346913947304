#pragma once
// The desktop's per-user start-at-login entry for this program.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ortak/hata.hpp"
#include "sistem/ortam.hpp"

namespace sistem {

class OturumAcilisi {
 public:
  virtual ~OturumAcilisi() = default;
  virtual ortak::Sonuc<bool> etkin_mi() = 0;
  // The program starts, without arguments, when the user logs in.
  virtual ortak::Sonuc<> etkinlestir() = 0;
  virtual ortak::Sonuc<> kapat() = 0;
};

// An XDG autostart entry: "ravez-oduvavi.desktop" in the autostart folder, present while on.
class XdgOturumAcilisi final : public OturumAcilisi {
 public:
  // `klasor`: the autostart folder, none when it cannot be found (every operation then fails);
  // `program`: the executable to start.
  XdgOturumAcilisi(std::optional<std::filesystem::path> klasor, std::filesystem::path program);

  ortak::Sonuc<bool> etkin_mi() override;
  ortak::Sonuc<> etkinlestir() override;
  ortak::Sonuc<> kapat() override;

  // $XDG_CONFIG_HOME/autostart, else $HOME/.config/autostart; relative values are ignored.
  static std::optional<std::filesystem::path> klasor_bul(std::optional<std::string_view> xdg_config_home,
                                                         std::optional<std::string_view> home);
  static std::optional<std::filesystem::path> klasor_bul(const Ortam& ortam);

 private:
  std::optional<std::filesystem::path> dosya_;
  std::filesystem::path program_;
};

// The entry's text: the executable quoted for the Exec key, no arguments.
std::string masaustu_girdisi(const std::filesystem::path& program);

}  // namespace sistem
