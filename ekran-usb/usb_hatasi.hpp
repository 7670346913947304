#pragma once
// A failed USB step of the Android cable: libusb's return code with its English text from our own
// table (libusb's own strings may change between releases and languages), or one of our own texts.
#include <string>
#include <system_error>

#include "ekran-usb/usb_api.hpp"
#include "ortak/hata.hpp"

namespace ekran::usb {

struct UsbHatasi {
  UsbKodu kod = 0;  // 0 for a failure that is not libusb's
  std::string mesaj;

  ortak::Hata hata() const { return ortak::Hata{mesaj}; }
  bool operator==(const UsbHatasi&) const = default;
};

// "Input/Output Error" for LIBUSB_ERROR_IO and so on; "Other error" for any other negative code.
const char* usb_hata_metni(UsbKodu kod);

inline UsbHatasi usb_hatasi(UsbKodu kod) { return UsbHatasi{kod, usb_hata_metni(kod)}; }

// The same code as a stream error of a cable link: its message is the text above. It matches no
// generic condition, so an interrupted transfer is not taken for an interrupted system call that
// readers repeat.
const std::error_category& usb_hata_kategorisi();
inline std::error_code usb_hata_kodu(UsbKodu kod) { return {kod, usb_hata_kategorisi()}; }

}  // namespace ekran::usb
