#pragma once
// A uinput that keeps, in order, every call made on the files it opens and the events written to
// the device made on them, holding to the order the kernel requires.
#include <linux/input.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ekran-win/uinput.hpp"

namespace ekranwin::test {

struct UinputOlayi {
  std::uint16_t tur = 0, kod = 0;
  std::int32_t deger = 0;
  bool operator==(const UinputOlayi&) const = default;
};
// "ABS_X 1920", "BTN_TOUCH 1", "SYN_REPORT 0".
void PrintTo(const UinputOlayi& o, std::ostream* os);

inline UinputOlayi eksen(std::uint16_t kod, std::int32_t deger) { return {EV_ABS, kod, deger}; }
inline UinputOlayi tus(std::uint16_t kod, std::int32_t deger) { return {EV_KEY, kod, deger}; }
inline constexpr UinputOlayi SYN{EV_SYN, SYN_REPORT, 0};

// Must outlive the files it opens.
class SahteUinput {
 public:
  // What the calls answer: errno values, 0 for success.
  int acma_hatasi = 0;
  unsigned surum = 5;                   // UI_GET_VERSION's answer; 0: the request is refused
  std::map<std::string, int> hatalar;   // a request by its name (as in `cagrilar`) fails with it
  int yazma_hatasi = 0;                 // an event write fails with it

  // Every call in order: "ac", "UI_SET_EVBIT EV_KEY", "UI_SET_KEYBIT BTN_TOOL_PEN", "UI_GET_VERSION",
  // "UI_DEV_SETUP \"name\" 0006:0000:0000:0001", "UI_ABS_SETUP ABS_X 0..1919 /4", a legacy record
  // "uinput_user_dev \"name\" 0006:0000:0000:0001 ABS_X 0..1919 ...", "UI_DEV_CREATE", "yaz" (an
  // event write), "UI_DEV_DESTROY", "kapat".
  std::vector<std::string> cagrilar;
  // The events written to made devices, one entry per write. Events of a type or code the device
  // did not ask for are dropped, as the kernel drops them.
  std::vector<std::vector<UinputOlayi>> yazilanlar;
  int acik = 0;    // files open now
  int aygit = 0;   // devices made and not removed

  UinputAcici acici();

 private:
  class Dosya;
};

}  // namespace ekranwin::test
