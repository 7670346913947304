#pragma once
// The data folder as this process holds it: the user's own, closed to writers other than its
// owner (and so is every folder above it), and locked for as long as the holder lives, so that a
// second copy of the program can neither read a half-written state as its own nor undo the first
// one's store writes.
#include <filesystem>
#include <optional>

#include "ortak/hata.hpp"
#include "ortak/tanimlayici.hpp"
#include "sistem/ortam.hpp"

namespace app {

class VeriKilidi {
 public:
  // Creates the folder (and missing parents) owner-only when it is missing, opens it (through a
  // link, if it is one) and judges it, without locking it. Refused with "veri klasörü kullanılamıyor
  // ({yol}): " and "yolundaki bağlantı ({bağlantı}) başka bir kullanıcıya ait" when a link on the
  // way there (on the path or in a link's target) belongs to neither root nor the user, "başka bir
  // kullanıcıya ait" when another user owns it, "grubu ya da başkaları yazabiliyor" when its group
  // or others may write to it, and, for a folder above it (on the path as given, on the one it
  // resolves to, and above the folder that was opened), "üst klasörü ({üst}) başka bir kullanıcıya
  // ait" when neither root nor the user owns it, "üst klasörüne ({üst}) grubu ya da başkaları
  // yazabiliyor" when its group or others may write to it, unless root owns it and its sticky bit
  // keeps them from renaming what they do not own. A folder that cannot be made or
  // opened gives the system's text; "açılan klasörün yolu bulunamadı" when the system cannot tell
  // the opened folder's path.
  static ortak::Sonuc<VeriKilidi> ac(const std::filesystem::path& klasor);
  // ac, then kilitle: refused with "… başka bir Ravez Oduvavi kullanıyor" while another holder has it.
  static ortak::Sonuc<VeriKilidi> al(const std::filesystem::path& klasor);

  // Takes the exclusive lock without waiting: true once held, false while another holder has it.
  // The descriptor is close-on-exec: a process that replaces itself lets the lock go only when
  // the replacement has started.
  ortak::Sonuc<bool> kilitle();
  bool kilitli() const { return kilitli_; }
  // Lets the lock (and the folder) go.
  void birak();

  const std::filesystem::path& yol() const { return yol_; }
  // The path of the folder that was opened and judged, as it was resolved then: no link on it and
  // every folder above judged, so nobody else can make it lead elsewhere. Whatever later reaches
  // into the folder by path goes this way, never through `yol` again.
  const std::filesystem::path& gercek_yol() const { return gercek_yol_; }
  // The folder that was judged, opened anew (closing it does not let the lock go). Error: the
  // system's text.
  ortak::Sonuc<ortak::Tanimlayici> klasor() const;
  // "veri klasörü kullanılamıyor ({yol}): başka bir Ravez Oduvavi kullanıyor".
  ortak::Hata kullanimda() const;

 private:
  VeriKilidi(std::filesystem::path yol, std::filesystem::path gercek_yol, ortak::Tanimlayici fd)
      : yol_(std::move(yol)), gercek_yol_(std::move(gercek_yol)), fd_(std::move(fd)) {}
  std::filesystem::path yol_;         // as given, for messages
  std::filesystem::path gercek_yol_;
  ortak::Tanimlayici fd_;  // the open folder; closing it releases the lock
  bool kilitli_ = false;
};

// The data folder as a starting process decides it, once, before anything in it is read or
// written: its path and the folder opened and judged (locked by whoever runs the host), or why it
// is refused. Nothing inside a refused folder is used.
struct VeriKlasoru {
  std::filesystem::path yol;        // as found, for messages; empty when none can be found
  ortak::Sonuc<VeriKilidi> kilit;   // why the folder is refused when it is
  // The folder when it was accepted, by the path it was judged on (VeriKilidi::gercek_yol): for
  // everyone who reaches into it by path (the simulated machine, the browser profile, the windows'
  // forwarding files).
  std::optional<std::filesystem::path> kabul_edilen() const {
    if (!kilit) return std::nullopt;
    return kilit->gercek_yol();
  }
};

// The path from the environment (veri_klasoru), opened and judged by VeriKilidi::ac; not locked.
VeriKlasoru veri_klasorunu_belirle(const sistem::Ortam& ortam);

}  // namespace app
