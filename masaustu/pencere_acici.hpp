#pragma once
// Opening a window's page in a browser window. The address carries the window's secret in its
// fragment, so it never goes on a command line: the browser is given an owner-only local file that
// forwards to the address.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "masaustu/pencere.hpp"
#include "masaustu/x_yerlestirici.hpp"
#include "sistem/calistirici.hpp"

namespace masaustu {

class PencereAcici {
 public:
  virtual ~PencereAcici() = default;
  // Opens a browser window on `adres` with the record's size and position. `acilis` names this
  // launch: counted from 1 by the bridge, never reused while it runs.
  virtual void ac(const PencereDurumu& durum, const std::string& adres, std::uint64_t acilis) = 0;
  // That launch is over (its page connected, or its time ran out): what was made to open it can go.
  // Never called for another launch's things.
  virtual void bitti(std::uint64_t kimlik, std::uint64_t acilis) = 0;
  // The size or place of a shown window changed. Returns at once.
  virtual void degisti(const PencereDurumu&) {}
  // A shown window is to come to the front with the focus. Returns at once.
  virtual void odakla(std::uint64_t /*kimlik*/) {}
};

// How this machine shows a window, chosen at start.
struct TarayiciSecimi {
  bool ekran_var = false;                         // DISPLAY or WAYLAND_DISPLAY is set
  std::optional<std::filesystem::path> chromium;  // an app window of Chromium when present
  bool yonetici = false;                          // root: Chromium then needs --no-sandbox
  std::string xdg_open = "xdg-open";
  XBaglayici x_baglan;  // the X display Chromium's windows are placed on; none: as it puts them
};
TarayiciSecimi tarayici_sec();

// When the browser on the profile is the program's alone (a private profile removed at the end),
// the opener keeps the processes it starts and, when it goes, gives them `bekleme` to end (their
// windows were told to close) and then ends them, `pay` for each signal.
struct TarayiciSahipligi {
  std::chrono::milliseconds bekleme{3000};
  std::chrono::milliseconds pay{2000};
};

// Chromium app windows with their own profile under `klasor`; otherwise xdg-open on the forwarding
// file; without a display the address is printed once on standard output. Forwarding files left
// over are removed when it goes.
class TarayiciAcici final : public PencereAcici {
 public:
  // `klasor`: an owner-only folder of the program's (under the data folder) for the forwarding
  // files and the browser profile. Without `sahiplik` the browser is left to the system.
  TarayiciAcici(std::filesystem::path klasor, TarayiciSecimi secim,
                std::optional<TarayiciSahipligi> sahiplik = std::nullopt);
  ~TarayiciAcici() override;
  void ac(const PencereDurumu& durum, const std::string& adres, std::uint64_t acilis) override;
  void bitti(std::uint64_t kimlik, std::uint64_t acilis) override;
  void degisti(const PencereDurumu& durum) override;
  void odakla(std::uint64_t kimlik) override;

  // The browser's arguments for a window (no secret among them).
  std::vector<std::string> chromium_argumanlari(const PencereDurumu& durum, const std::filesystem::path& dosya) const;
  // `ac-<window id>-<launch>.html` in the folder.
  std::filesystem::path yonlendirme_dosyasi(std::uint64_t kimlik, std::uint64_t acilis) const;

 private:
  std::filesystem::path klasor_;
  TarayiciSecimi secim_;
  std::optional<TarayiciSahipligi> sahiplik_;
  std::mutex kilit_;
  std::set<std::uint64_t> basilanlar_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> dosyalar_;  // forwarding files not yet removed
  std::vector<sistem::SahipliSurec> surecler_;                  // with `sahiplik_`: those not yet ended
  std::unique_ptr<XYerlestirici> yerlestirici_;  // made at start, when there is an X display
};

// A local file's address, every byte a URL path does not keep percent-escaped: the browser takes
// no other form on a command line it hands to its running instance.
std::string dosya_adresi(const std::filesystem::path& dosya);

// The forwarding page: replaces itself with the address, leaving no history entry behind.
std::string yonlendirme_sayfasi(const std::string& adres);

}  // namespace masaustu
