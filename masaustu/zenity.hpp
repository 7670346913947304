#pragma once
// The file dialog of this build, `zenity --file-selection --multiple`, and the tray menu for a
// desktop that asks the program to show it, `zenity --list`: each run on a thread of its own for
// each request, so that no caller's thread waits for the user. A dialog still open when the program
// ends ends with it.
#include <atomic>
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

// The tray menu as zenity's list: the disabled entries' texts above it, the enabled entries to choose
// from. zenity cannot be placed, so the point is not used. One at a time: a request while one is open
// is dropped.
class ZenityMenusu final : public MenuGosterici {
 public:
  ZenityMenusu(std::shared_ptr<sistem::Calistirici> calistirici, std::optional<std::filesystem::path> zenity,
               std::string baslik);
  void goster(std::vector<MenuOgesiAyari> ogeler, std::int32_t x, std::int32_t y,
              std::function<void(std::string)> secildi) override;

 private:
  std::shared_ptr<sistem::Calistirici> calistirici_;
  std::optional<std::filesystem::path> zenity_;
  std::string baslik_;
  std::shared_ptr<std::atomic<bool>> acik_ = std::make_shared<std::atomic<bool>>(false);
};

// zenity's arguments for the menu.
std::vector<std::string> zenity_menu_argumanlari(const std::vector<MenuOgesiAyari>& ogeler, const std::string& baslik);
// The chosen entry's id: the first line of the output, when it names an enabled entry.
std::optional<std::string> zenity_menu_secimi(const sistem::IslemSonucu& sonuc,
                                              const std::vector<MenuOgesiAyari>& ogeler);

// What zenity's run means: the chosen paths, one a line, for exit code 0; none otherwise.
DosyaSecimi zenity_sonucu(const sistem::IslemSonucu& sonuc);

}  // namespace masaustu
