#pragma once
// Opening a window's page in a browser window. The address carries the window's secret in its
// fragment, so it never goes on a command line: the browser is given an owner-only local file that
// forwards to the address.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "masaustu/pencere.hpp"
#include "masaustu/x_yerlestirici.hpp"

namespace masaustu {

class PencereAcici {
 public:
  virtual ~PencereAcici() = default;
  // Opens a browser window on `adres` with the record's size and position.
  virtual void ac(const PencereDurumu& durum, const std::string& adres) = 0;
  // The page has connected, or the window is gone: what was made to open it can go.
  virtual void bitti(std::uint64_t kimlik) = 0;
  // The size or place of a shown window changed. Returns at once.
  virtual void degisti(const PencereDurumu&) {}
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

// Chromium app windows with their own profile under `klasor`; otherwise xdg-open on the forwarding
// file; without a display the address is printed once on standard output.
class TarayiciAcici final : public PencereAcici {
 public:
  // `klasor`: an owner-only folder of the program's (under the data folder) for the forwarding
  // files and the browser profile.
  TarayiciAcici(std::filesystem::path klasor, TarayiciSecimi secim);
  void ac(const PencereDurumu& durum, const std::string& adres) override;
  void bitti(std::uint64_t kimlik) override;
  void degisti(const PencereDurumu& durum) override;

  // The browser's arguments for a window (no secret among them).
  std::vector<std::string> chromium_argumanlari(const PencereDurumu& durum, const std::filesystem::path& dosya) const;
  std::filesystem::path yonlendirme_dosyasi(std::uint64_t kimlik) const;

 private:
  std::filesystem::path klasor_;
  TarayiciSecimi secim_;
  std::mutex kilit_;
  std::set<std::uint64_t> basilanlar_;
  std::unique_ptr<XYerlestirici> yerlestirici_;  // made at start, when there is an X display
};

// A local file's address, every byte a URL path does not keep percent-escaped: the browser takes
// no other form on a command line it hands to its running instance.
std::string dosya_adresi(const std::filesystem::path& dosya);

// The forwarding page: replaces itself with the address, leaving no history entry behind.
std::string yonlendirme_sayfasi(const std::string& adres);

}  // namespace masaustu
