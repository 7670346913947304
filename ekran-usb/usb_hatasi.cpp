/*
 * Turns libusb's negative return codes into fixed English texts with its own switch, not libusb's
 * strings. It also exposes them as a std::error_category named "libusb", whose message is the same
 * text. The category is one static object returned by reference, so every error_code it makes
 * refers to the same category.
 */
#include "ekran-usb/usb_hatasi.hpp"

#include <libusb-1.0/libusb.h>

namespace ekran::usb {

const char* usb_hata_metni(UsbKodu kod) {
  switch (kod) {
    case LIBUSB_ERROR_IO: return "Input/Output Error";
    case LIBUSB_ERROR_INVALID_PARAM: return "Invalid parameter";
    case LIBUSB_ERROR_ACCESS: return "Access denied (insufficient permissions)";
    case LIBUSB_ERROR_NO_DEVICE: return "No such device (it may have been disconnected)";
    case LIBUSB_ERROR_NOT_FOUND: return "Entity not found";
    case LIBUSB_ERROR_BUSY: return "Resource busy";
    case LIBUSB_ERROR_TIMEOUT: return "Operation timed out";
    case LIBUSB_ERROR_OVERFLOW: return "Overflow";
    case LIBUSB_ERROR_PIPE: return "Pipe error";
    case LIBUSB_ERROR_INTERRUPTED: return "System call interrupted (perhaps due to signal)";
    case LIBUSB_ERROR_NO_MEM: return "Insufficient memory";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "Operation not supported or unimplemented on this platform";
    // LIBUSB_ERROR_OTHER, codes libusb does not define, and zero or positive values all end here.
    default: return "Other error";
  }
}

namespace {

// It does not override default_error_condition, so its codes compare equal to no std::errc value.
class Kategori final : public std::error_category {
 public:
  const char* name() const noexcept override { return "libusb"; }
  std::string message(int kod) const override { return usb_hata_metni(kod); }
};

}  // namespace

const std::error_category& usb_hata_kategorisi() {
  // Built once; error_code compares categories by address, so every caller must get this same
  // object.
  static const Kategori k;
  return k;
}

}  // namespace ekran::usb
