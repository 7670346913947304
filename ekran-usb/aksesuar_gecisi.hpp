#pragma once
// Recognising an Android device on the bus and switching it into accessory mode of the Android
// Open Accessory protocol: the device then leaves the bus and comes back with the accessory
// identity and a pair of bulk endpoints.
#include <cstdint>
#include <expected>
#include <string_view>

#include "ekran-usb/usb_api.hpp"
#include "ekran-usb/usb_hatasi.hpp"

namespace ekran::usb {

inline constexpr std::uint16_t AKSESUAR_VENDOR = 0x18D1;
inline constexpr std::uint16_t AKSESUAR_URUN_ILK = 0x2D00;
inline constexpr std::uint16_t AKSESUAR_URUN_SON = 0x2D05;
inline constexpr std::uint16_t APPLE_VENDOR = 0x05AC;  // never switched

// The identification strings, by AOA string index; each is sent with its NUL. The device picks the
// app that serves the accessory by them. The serial number (index 5) is not sent.
inline constexpr std::string_view AKSESUAR_URETICI = "Ombry";
inline constexpr std::string_view AKSESUAR_MODEL = "Ravez Oduvavi";
inline constexpr std::string_view AKSESUAR_ACIKLAMA = "Ravez Oduvavi: tableti bilgisayarın ikinci ekranı yapar";
inline constexpr std::string_view AKSESUAR_SURUM = "1";
// The companion app's page in the Android app store.
inline constexpr std::string_view AKSESUAR_URI = "https://play.google.com/store/apps/details?id=com.ombry.dizoved";

// Every control transfer of the switch waits at most this long.
inline constexpr unsigned AKSESUAR_KONTROL_SURESI_MS = 1000;

// The descriptor reads and the vendor and product IDs are the accessory identity.
bool aksesuar_modunda_mi(const UsbAygiti& aygit);

// Worth a switch: a readable descriptor, not Apple, not a hub, not already an accessory, and an
// active configuration with a vendor-specific or still-image interface class in some alternate
// setting and no refused class (wireless controller, audio, HID, mass storage, hub, video) in any.
// Never opens the device.
bool android_adayi_mi(const UsbAygiti& aygit);

// Opens the device and sends exactly seven control transfers: get protocol, the five strings, start.
// The first failure ends it (libusb's code with its text, or "aksesuar modunu desteklemiyor" for a
// version answer of other than two bytes or of 0); the device is closed on every path. Blocks for as
// long as the transfers take: run it on the blocking pool.
std::expected<void, UsbHatasi> aksesuar_moduna_gecir(UsbAygiti& aygit);

}  // namespace ekran::usb
