#pragma once
// Whether an iPad is on the USB bus and whether Apple's mobile-device service answers: the two
// facts the status shows about the iPad cable.
#include <chrono>
#include <cstdint>

#include "ekran-usb/usb_api.hpp"
#include "ekran-usb/usbmux.hpp"

namespace ekran {

struct IpadKablo {
  bool takili = false;  // an iPad is plugged in by USB
  bool apple = true;    // Apple's mobile-device service answers on its local port
  bool operator==(const IpadKablo&) const = default;
};

}  // namespace ekran

namespace ekran::usb {

inline constexpr std::uint16_t APPLE_VENDOR = 0x05AC;
inline constexpr std::uint16_t IPAD_URUN_ILK = 0x1290;
inline constexpr std::uint16_t IPAD_URUN_SON = 0x12BF;
inline constexpr std::chrono::milliseconds IPAD_HIZMET_SINIRI{300};

// Lists the bus in a context of its own (opening nothing) and tries to connect to the service
// within `sinir`. Blocks for the scan plus at most `sinir`; every failure reads as false.
IpadKablo ipad_var_mi(UsbApi& usb, const UsbmuxdAdresi& adres = {},
                      std::chrono::milliseconds sinir = IPAD_HIZMET_SINIRI);

}  // namespace ekran::usb
