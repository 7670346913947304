#pragma once
// Opening a window's page in a browser window. The address carries the window's secret in its
// fragment, so it never goes on a command line: the browser is given an owner-only local file that
// forwards to the address.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "masaustu/pencere.hpp"
#include "masaustu/tarayici_surecleri.hpp"
#include "masaustu/x_yerlestirici.hpp"
#include "sistem/calistirici.hpp"

namespace masaustu {

// A launch's browser window went (the user closed it, or its browser ended): the window, the launch,
// and whether it was on the screen then, shown as asked (else it was withdrawn, or a show asked of
// it had not reached the screen yet).
using TarayiciPenceresiGitti = std::function<void(std::uint64_t kimlik, std::uint64_t acilis, bool ekrandaydi)>;

class PencereAcici {
 public:
  virtual ~PencereAcici() = default;
  // Whether a hidden window keeps its browser window and page, taken off the screen rather than
  // closed: the bridge then asks for a window's browser window when the window is made, and showing
  // and hiding only reach `degisti`. Otherwise a hidden window's page is told to close, and showing
  // it again opens a new browser window.
  virtual bool saklar() const = 0;
  // Whether a launch only prints the window's address (no display): no browser window is on its
  // way, and its page comes whenever the user opens the address, if ever.
  virtual bool yalnizca_yazar() const = 0;
  // A launch of the window is coming: called at once, in order with `degisti` and `odakla` (which
  // may follow before `ac`), with the record it opens with. Returns at once.
  virtual void acilacak(const PencereDurumu& durum, std::uint64_t acilis) = 0;
  // Opens a browser window on `adres` (may block a while: files, a process). `acilis` names this
  // launch: counted from 1 by the bridge, never reused while it runs.
  virtual void ac(const PencereDurumu& durum, const std::string& adres, std::uint64_t acilis) = 0;
  // That launch is over (its page connected, or its time ran out): what was made to open it can go.
  // Never called for another launch's things.
  virtual void bitti(std::uint64_t kimlik, std::uint64_t acilis) = 0;
  // The window was shown or hidden, or its size or place changed: the record says what it is now.
  // Returns at once.
  virtual void degisti(const PencereDurumu& durum) = 0;
  // A shown window is to come to the front with the focus. Returns at once.
  virtual void odakla(std::uint64_t kimlik) = 0;
  // From now on `gitti` hears, from any thread and as soon as the opener sees it, of every launch's
  // browser window that goes after it came; its page may stay connected for a while after that,
  // as the browser ends. Openers that cannot see their windows never call it. Set once, before any
  // launch.
  virtual void gidince(TarayiciPenceresiGitti gitti) = 0;
  // The program ends or restarts, and the pages were told to close their windows: what the opener
  // started ends now, within a few seconds, and is gone when this returns.
  virtual void kapat() = 0;
};

// How this machine shows a window, chosen at start.
struct TarayiciSecimi {
  bool ekran_var = false;                         // DISPLAY or WAYLAND_DISPLAY is set
  std::optional<std::filesystem::path> chromium;  // an app window of Chromium when present
  bool yonetici = false;                          // root: Chromium then needs --no-sandbox
  std::string xdg_open = "xdg-open";
  XBaglayici x_baglan;  // the X display Chromium's windows are placed on; none: as it puts them
  // Where the displays are, for a window without a place of its own; none: the X screen.
  std::function<std::vector<Monitor>()> monitorler;
};
TarayiciSecimi tarayici_sec();

// Chromium app windows with their own profile under `klasor`, placed, kept while hidden and ended
// with the program; otherwise xdg-open on the forwarding file (the user's own browser, never ended);
// without a display the address is printed once on standard output. The forwarding files still
// there go with `kapat`, once the browsers have ended.
class TarayiciAcici final : public PencereAcici {
 public:
  // `klasor`: an owner-only folder of the program's (under the data folder) for the forwarding
  // files and the browser profile, taken over from an earlier copy first (onceki_kopyadan_devral)
  // where that copy may have left something.
  TarayiciAcici(std::filesystem::path klasor, TarayiciSecimi secim, TarayiciSahipligi sahiplik = {});
  ~TarayiciAcici() override;
  bool saklar() const override;
  bool yalnizca_yazar() const override { return !secim_.ekran_var; }
  void acilacak(const PencereDurumu& durum, std::uint64_t acilis) override;
  void ac(const PencereDurumu& durum, const std::string& adres, std::uint64_t acilis) override;
  void bitti(std::uint64_t kimlik, std::uint64_t acilis) override;
  void degisti(const PencereDurumu& durum) override;
  void odakla(std::uint64_t kimlik) override;
  void gidince(TarayiciPenceresiGitti gitti) override;
  // Also removes the forwarding files still there: what it made goes while the folder is still this
  // copy's, never later by name, when another copy may have written files of the same names.
  void kapat() override;

  // The browser's arguments for a window (no secret among them).
  std::vector<std::string> chromium_argumanlari(const PencereDurumu& durum, const std::filesystem::path& dosya) const;
  // `ac-<window id>-<launch>.html` in the folder.
  std::filesystem::path yonlendirme_dosyasi(std::uint64_t kimlik, std::uint64_t acilis) const;
  std::filesystem::path profil() const { return klasor_ / "profil"; }
  // The placer of its windows, when there is an X display (for tests).
  XYerlestirici* yerlestirici() const { return yerlestirici_.get(); }

 private:
  std::filesystem::path klasor_;
  TarayiciSecimi secim_;
  TarayiciSahipligi sahiplik_;
  // A launch and `kapat` one at a time: no file is removed under a launch half made.
  std::mutex acilis_kilidi_;
  std::mutex kilit_;
  std::set<std::uint64_t> basilanlar_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> dosyalar_;  // forwarding files not yet removed
  std::unique_ptr<TarayiciSurecleri> tarayicilar_;              // with Chromium
  TarayiciPenceresiGitti gitti_;
  std::unique_ptr<XYerlestirici> yerlestirici_;  // made at start, when there is an X display
};

// What an earlier copy left in the opener's folder `klasor`, taken over at start once the data
// folder is this copy's and before any window opens. A browser still running on the profile (of a
// copy killed, or replaced by a restart) is ended, so that it takes no window of this copy with it:
// SIGTERM, up to `pay` to end, then SIGKILL to it and its group and up to `pay` again. What a
// browser killed left of its singleton goes (while the lock names no live browser), and so do the
// forwarding files left behind.
void onceki_kopyadan_devral(const std::filesystem::path& klasor, std::chrono::milliseconds pay = std::chrono::seconds(2));

// The browser windows over a folder of their own under the temporary folder (a refused data
// folder): a new name made owner-only by the system, so nothing of anyone else's is in it; removed
// with the opener, after what the opener inside it started has ended.
class GeciciKlasordeAcici final : public PencereAcici {
 public:
  // `yap` makes the opener inside, given the folder it is to use. Error: the system's text when the
  // folder cannot be made.
  static ortak::Sonuc<std::unique_ptr<PencereAcici>> kur(
      const std::function<std::unique_ptr<PencereAcici>(const std::filesystem::path&)>& yap);
  ~GeciciKlasordeAcici() override;
  bool saklar() const override { return ic_->saklar(); }
  bool yalnizca_yazar() const override { return ic_->yalnizca_yazar(); }
  void acilacak(const PencereDurumu& durum, std::uint64_t acilis) override { ic_->acilacak(durum, acilis); }
  void ac(const PencereDurumu& durum, const std::string& adres, std::uint64_t acilis) override {
    ic_->ac(durum, adres, acilis);
  }
  void bitti(std::uint64_t kimlik, std::uint64_t acilis) override { ic_->bitti(kimlik, acilis); }
  void degisti(const PencereDurumu& durum) override { ic_->degisti(durum); }
  void odakla(std::uint64_t kimlik) override { ic_->odakla(kimlik); }
  void gidince(TarayiciPenceresiGitti gitti) override { ic_->gidince(std::move(gitti)); }
  void kapat() override { ic_->kapat(); }
  const std::filesystem::path& klasor() const { return klasor_; }

 private:
  explicit GeciciKlasordeAcici(std::filesystem::path klasor) : klasor_(std::move(klasor)) {}
  std::filesystem::path klasor_;
  std::unique_ptr<PencereAcici> ic_;
};

// A local file's address, every byte a URL path does not keep percent-escaped: the browser takes
// no other form on a command line it hands to its running instance.
std::string dosya_adresi(const std::filesystem::path& dosya);

// The forwarding page: replaces itself with the address, leaving no history entry behind.
std::string yonlendirme_sayfasi(const std::string& adres);

}  // namespace masaustu
