#pragma once
// The one task that serves Android devices on USB cables. Every scan of the bus it switches each
// new suitable device into accessory mode, opens each new accessory-mode device as a cable link
// with the session accept loop on it (cable sessions), and closes the link of a device that has
// left the bus or whose stream has ended ("kablo cekildi"). It reports by lines on the error
// stream and ends only when the USB back end is missing or a blocking job fails.
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include <asio/awaitable.hpp>

#include "ekran-usb/usb_api.hpp"
#include "ekran/kablo/uc_noktasi.hpp"
#include "ekran/sunucu.hpp"
#include "ortak/durdurma.hpp"

namespace ekran::usb {

// Where a device sits on the bus; the task knows a device by this alone.
struct UsbAdresi {
  std::uint8_t veri_yolu = 0;
  std::uint8_t adres = 0;
  auto operator<=>(const UsbAdresi&) const = default;
};

// Devices dealt with during their present stay on the bus: every device not in accessory mode that
// was seen, and every accessory-mode device that was opened.
using Gorulenler = std::set<UsbAdresi>;
// The live Android cable links.
using Kablolar = std::map<UsbAdresi, kablo::KabloUcNoktasi>;

// Forgets the keys that are not on the bus any more.
void gorulenleri_ayikla(Gorulenler& gorulenler, const std::set<UsbAdresi>& mevcut);
// Closes, with code 0 and "kablo cekildi", and removes every link whose device is not on the bus
// any more or whose stream has ended.
void kablolari_ayikla(Kablolar& kablolar, const std::set<UsbAdresi>& mevcut);

struct AndroidKablosuAyari {
  std::shared_ptr<UsbApi> usb;  // null: libusb
  std::chrono::nanoseconds tarama_arasi = std::chrono::seconds{2};  // from the end of a scan to the next
  std::function<void(std::string_view)> satir;                      // null: one line on stderr
  ortak::DurdurmaPtr durdurma;  // may be null; a stop request ends the task between scans, silently
};

// Runs until the USB context or its UsbDk back end is not available at start, or until the device
// listing or a switch job fails; prints "Android kablosu izlenemiyor: {}" with the reason and ends.
// Links still open then are dropped.
asio::awaitable<void> android_kablo_gorevi(SunucuPtr sunucu, AndroidKablosuAyari ayar = {});

}  // namespace ekran::usb
