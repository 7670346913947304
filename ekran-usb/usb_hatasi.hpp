#pragma once
// A failed USB step of the Android cable: libusb's return code with its English text from our own
// table (libusb's own strings may change between releases and languages), or one of our own texts.
#include <string>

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

}  // namespace ekran::usb
