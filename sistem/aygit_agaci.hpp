#pragma once
// The device tree of the display class: what the virtual display's install, removal and switching
// need from the operating system's device installer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ortak/hata.hpp"

namespace sistem {

// One device of the display class as enumerated.
struct AygitKaydi {
  std::string kimlik;  // the device instance id; names the device in the calls below
  // The hardware-id property (NUL-separated UTF-16 strings, the list ended by an empty one) as read
  // into a buffer of 256 units; none when it cannot be read (too long for the buffer, for one).
  std::optional<std::u16string> donanim_kimligi;
};

// Every call may fail with the system's error text.
class AygitAgaci {
 public:
  virtual ~AygitAgaci() = default;

  // The devices of the display class, in enumeration order.
  virtual ortak::Sonuc<std::vector<AygitKaydi>> ekran_aygitlari() = 0;

  // Enables (true) or disables (false) the device for every hardware profile.
  virtual ortak::Sonuc<> etkinlestir(std::string_view kimlik, bool ac) = 0;

  // Creates and registers a root-enumerated display device with a generated instance id, the given
  // name and description, and the hardware-id property set to `donanim_kimligi` (a multi-string with
  // both of its closing NULs).
  virtual ortak::Sonuc<> kok_aygit_olustur(std::string_view ad, std::string_view aciklama,
                                           std::u16string_view donanim_kimligi) = 0;

  // Installs the driver of the INF file (a Windows path) on every present device with the hardware
  // id, forcing it over the installed one. A needed restart is not reported.
  virtual ortak::Sonuc<> surucu_guncelle(std::string_view donanim_kimligi, std::string_view inf_yolu) = 0;

  // Removes the device.
  virtual ortak::Sonuc<> kaldir(std::string_view kimlik) = 0;
};

}  // namespace sistem
