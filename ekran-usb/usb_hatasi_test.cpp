/*
 * Checks that every libusb error code maps to its fixed English text, and that codes outside the
 * table, such as -13 and -1000, fall back to "Other error". For each code it also checks that
 * usb_hatasi carries both the code and that text.
 */
#include "ekran-usb/usb_hatasi.hpp"

#include <libusb-1.0/libusb.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace ekran::usb;

TEST(UsbHataMetni, LibusbKodlarininKendiTablomuzdakiMetinleri) {
  // -13 and -1000 are not libusb codes; they pin the fallback for unknown values.
  const std::vector<std::pair<UsbKodu, std::string>> tablo{
      {LIBUSB_ERROR_IO, "Input/Output Error"},
      {LIBUSB_ERROR_INVALID_PARAM, "Invalid parameter"},
      {LIBUSB_ERROR_ACCESS, "Access denied (insufficient permissions)"},
      {LIBUSB_ERROR_NO_DEVICE, "No such device (it may have been disconnected)"},
      {LIBUSB_ERROR_NOT_FOUND, "Entity not found"},
      {LIBUSB_ERROR_BUSY, "Resource busy"},
      {LIBUSB_ERROR_TIMEOUT, "Operation timed out"},
      {LIBUSB_ERROR_OVERFLOW, "Overflow"},
      {LIBUSB_ERROR_PIPE, "Pipe error"},
      {LIBUSB_ERROR_INTERRUPTED, "System call interrupted (perhaps due to signal)"},
      {LIBUSB_ERROR_NO_MEM, "Insufficient memory"},
      {LIBUSB_ERROR_NOT_SUPPORTED, "Operation not supported or unimplemented on this platform"},
      {LIBUSB_ERROR_OTHER, "Other error"},
      {-13, "Other error"},
      {-1000, "Other error"},
  };
  for (const auto& [kod, metin] : tablo) {
    // Streaming the code makes a failing row show which entry broke.
    EXPECT_EQ(usb_hata_metni(kod), metin) << kod;
    // The defaulted == compares both the code and the text.
    EXPECT_EQ(usb_hatasi(kod), (UsbHatasi{kod, metin}));
  }
}
