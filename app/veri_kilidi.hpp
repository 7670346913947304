#pragma once
// The data folder as this process holds it: the user's own, closed to writers other than its
// owner, and locked for as long as the holder lives, so that a second copy of the program can
// neither read a half-written state as its own nor undo the first one's store writes.
#include <filesystem>

#include "ortak/hata.hpp"
#include "ortak/tanimlayici.hpp"

namespace app {

class VeriKilidi {
 public:
  // Creates the folder (and missing parents) owner-only when it is missing, opens it (through a
  // link, if it is one) and takes an exclusive lock on it without waiting. Refused with
  // "veri klasörü kullanılamıyor ({yol}): " and "başka bir kullanıcıya ait" when another user owns
  // it, "grubu ya da başkaları yazabiliyor" when its group or others may write to it, "başka bir
  // Ravez Oduvavi kullanıyor" when another holder has it locked; a folder that cannot be made or
  // opened gives the system's text.
  static ortak::Sonuc<VeriKilidi> al(const std::filesystem::path& klasor);

 private:
  explicit VeriKilidi(ortak::Tanimlayici fd) : fd_(std::move(fd)) {}
  ortak::Tanimlayici fd_;  // the open folder; closing it releases the lock
};

}  // namespace app
