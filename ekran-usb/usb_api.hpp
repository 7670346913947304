#pragma once
// The one seam between the USB cable code and libusb: contexts, device lists, descriptors as plain
// data, open devices, interfaces and transfers. Results carry libusb's own return codes (negative
// on failure), so the logic above turns them into texts with its own table (usb_hatasi.hpp).
// Production: libusb_api() on real libusb; tests: a scripted fake bus (test/sahte_usb.hpp).
//
// Ownership follows libusb's: a context lives while any of its devices or open handles does; a
// listed device holds a reference until it is dropped; an open device is closed when its handle is
// dropped. Every object may be used from any thread, one call at a time per object, except that the
// two bulk endpoints of one open device may transfer at the same time.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

namespace ekran::usb {

// A libusb return code: 0 or a count on success, LIBUSB_ERROR_* (negative) on failure.
using UsbKodu = int;

template <class T>
using UsbSonucu = std::expected<T, UsbKodu>;

struct AygitTanimi {
  std::uint16_t id_vendor = 0;
  std::uint16_t id_product = 0;
  std::uint8_t sinif = 0;  // bDeviceClass
  bool operator==(const AygitTanimi&) const = default;
};

struct UcNoktaTanimi {
  std::uint8_t adres = 0;         // bEndpointAddress: bit 7 set for IN
  std::uint8_t oznitelikler = 0;  // bmAttributes: bits 0-1 the transfer type (2 bulk)
  std::uint16_t en_buyuk_paket = 0;  // wMaxPacketSize
  bool operator==(const UcNoktaTanimi&) const = default;
};

struct AltAyar {
  std::uint8_t sinif = 0;  // bInterfaceClass
  std::vector<UcNoktaTanimi> uc_noktalar;
  bool operator==(const AltAyar&) const = default;
};

struct Arayuz {
  std::vector<AltAyar> alt_ayarlar;  // in descriptor order
  bool operator==(const Arayuz&) const = default;
};

// The active configuration descriptor, copied out of libusb's (which is freed at once).
struct Yapilandirma {
  std::vector<Arayuz> arayuzler;
  bool operator==(const Yapilandirma&) const = default;
};

// One bulk transfer's outcome: libusb's code, and the bytes moved, which may be nonzero also when
// the code is a time-out or an interruption.
struct TopluAktarim {
  UsbKodu kod = 0;
  std::size_t aktarilan = 0;
};

// An open device. Dropping it closes the device (libusb_close); interfaces still claimed are the
// caller's to release first.
class UsbTutamaci {
 public:
  virtual ~UsbTutamaci() = default;
  // Claims the interface; on Linux a kernel driver bound to it is detached first (and given the
  // interface back on release).
  virtual UsbKodu arayuzu_al(int arayuz) = 0;
  virtual UsbKodu arayuzu_birak(int arayuz) = 0;
  // A control transfer: the bytes moved, or a negative code. `veri` is read for host-to-device
  // requests and filled for device-to-host ones; its size is the request's length.
  virtual UsbKodu kontrol_aktarimi(std::uint8_t istek_turu, std::uint8_t istek, std::uint16_t deger,
                                   std::uint16_t indeks, std::span<std::uint8_t> veri,
                                   unsigned zaman_asimi_ms) = 0;
  // A synchronous bulk transfer on `uc_nokta` (bit 7 set: into `veri`; clear: from it).
  virtual TopluAktarim toplu_aktarim(std::uint8_t uc_nokta, std::span<std::uint8_t> veri,
                                     unsigned zaman_asimi_ms) = 0;
};

// One device of a list, referenced until dropped.
class UsbAygiti {
 public:
  virtual ~UsbAygiti() = default;
  virtual UsbSonucu<AygitTanimi> tanim() const = 0;
  virtual UsbSonucu<Yapilandirma> etkin_yapilandirma() const = 0;
  virtual std::uint8_t veri_yolu() const = 0;  // bus number
  virtual std::uint8_t adres() const = 0;      // device address on that bus
  virtual UsbSonucu<std::unique_ptr<UsbTutamaci>> ac() = 0;
};

// One libusb context.
class UsbBaglami {
 public:
  virtual ~UsbBaglami() = default;
  // Selects the UsbDk back end of libusb on Windows. Linux's own back end reaches every device
  // without another driver, so there it succeeds without changing anything.
  virtual UsbKodu usbdk_sec() = 0;
  // The devices on the bus now, in libusb's list order.
  virtual UsbSonucu<std::vector<std::shared_ptr<UsbAygiti>>> aygitlar() = 0;
};

class UsbApi {
 public:
  virtual ~UsbApi() = default;
  // A new context with the default back end.
  virtual UsbSonucu<std::shared_ptr<UsbBaglami>> baglam_olustur() = 0;
};

// Real libusb-1.0 (usbfs on Linux).
std::shared_ptr<UsbApi> libusb_api();

}  // namespace ekran::usb
