#pragma once
// The update check and installation as the shell's commands and set-up step use them.
#include <functional>
#include <optional>
#include <string>

#include "masaustu/uygulama.hpp"
#include "ortak/hata.hpp"

namespace app {

inline constexpr std::string_view YENI_SURUM_YOK = "yeni sürüm yok";

class Guncelleyici {
 public:
  virtual ~Guncelleyici() = default;
  // Asks the feed: the newer version's text, none when the program is up to date, or the check's
  // error. The outcome is recorded in the host's update record; the caller pushes the status.
  virtual ortak::Sonuc<std::optional<std::string>> denetle() = 0;
  // Downloads and installs the version the last check found, pushing progress with `durum_yay`, and
  // restarts the application. Error: YENI_SURUM_YOK without a found version, or the failure's text.
  virtual ortak::Sonuc<> indir_ve_kur(masaustu::Uygulama& uygulama, const std::function<void()>& durum_yay) = 0;
  // The periodic check, started once by the set-up step; it pushes the status after each check.
  virtual void dongu_baslat(std::function<void()> durum_yay) = 0;
  // Called when the program quits: a transfer under way ends at once (its check or installation
  // fails) and none starts afterwards.
  virtual void durdur() {}
};

// No feed: every check finds nothing, there is nothing to install and no periodic check runs.
class GuncellemeYok final : public Guncelleyici {
 public:
  ortak::Sonuc<std::optional<std::string>> denetle() override { return std::nullopt; }
  ortak::Sonuc<> indir_ve_kur(masaustu::Uygulama&, const std::function<void()>&) override {
    return ortak::hata(std::string(YENI_SURUM_YOK));
  }
  void dongu_baslat(std::function<void()>) override {}
};

}  // namespace app
