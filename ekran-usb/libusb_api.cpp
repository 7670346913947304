// The USB seam on real libusb-1.0.
#include <libusb-1.0/libusb.h>

#include "ekran-usb/usb_api.hpp"

namespace ekran::usb {

namespace {

// Declared ahead because handles and devices both hold shared pointers to the context they came
// from.
class LibusbBaglami;

class LibusbTutamaci final : public UsbTutamaci {
 public:
  LibusbTutamaci(std::shared_ptr<LibusbBaglami> baglam, libusb_device_handle* h) : baglam_(std::move(baglam)), h_(h) {
    // Claiming then takes the interface from a kernel driver and hands it back on release; a
    // system without kernel drivers answers NOT_SUPPORTED, which changes nothing.
    libusb_set_auto_detach_kernel_driver(h_, 1);
  }
  // Members are destroyed after this body runs, so libusb_close happens while baglam_ still keeps
  // the context from libusb_exit.
  ~LibusbTutamaci() override { libusb_close(h_); }

  UsbKodu arayuzu_al(int arayuz) override { return libusb_claim_interface(h_, arayuz); }
  UsbKodu arayuzu_birak(int arayuz) override { return libusb_release_interface(h_, arayuz); }

  UsbKodu kontrol_aktarimi(std::uint8_t istek_turu, std::uint8_t istek, std::uint16_t deger, std::uint16_t indeks,
                           std::span<std::uint8_t> veri, unsigned zaman_asimi_ms) override {
    // An empty span passes nullptr; the result is libusb's own value, a byte count or a negative
    // error code, returned unchanged.
    return libusb_control_transfer(h_, istek_turu, istek, deger, indeks, veri.empty() ? nullptr : veri.data(),
                                   static_cast<std::uint16_t>(veri.size()), zaman_asimi_ms);
  }

  TopluAktarim toplu_aktarim(std::uint8_t uc_nokta, std::span<std::uint8_t> veri, unsigned zaman_asimi_ms) override {
    int aktarilan = 0;
    int kod = libusb_bulk_transfer(h_, uc_nokta, veri.empty() ? nullptr : veri.data(), static_cast<int>(veri.size()),
                                   &aktarilan, zaman_asimi_ms);
    // A negative count is clamped to zero before the unsigned conversion, so the size cannot wrap;
    // the code and the bytes moved are returned together.
    return {kod, static_cast<std::size_t>(aktarilan < 0 ? 0 : aktarilan)};
  }

 private:
  std::shared_ptr<LibusbBaglami> baglam_;  // outlives the handle
  libusb_device_handle* h_;
};

class LibusbAygiti final : public UsbAygiti {
 public:
  // The wrapper takes its own device reference, so it stays valid after the list it came from is
  // freed; the destructor drops that reference.
  LibusbAygiti(std::shared_ptr<LibusbBaglami> baglam, libusb_device* d) : baglam_(std::move(baglam)), d_(libusb_ref_device(d)) {}
  ~LibusbAygiti() override { libusb_unref_device(d_); }

  UsbSonucu<AygitTanimi> tanim() const override {
    libusb_device_descriptor t{};
    if (int r = libusb_get_device_descriptor(d_, &t); r < 0) return std::unexpected(r);
    return AygitTanimi{t.idVendor, t.idProduct, t.bDeviceClass};
  }

  // The descriptor tree is copied into plain vectors (interfaces, their alternate settings, their
  // endpoints), so nothing points into libusb memory once the descriptor is freed below.
  UsbSonucu<Yapilandirma> etkin_yapilandirma() const override {
    libusb_config_descriptor* c = nullptr;
    if (int r = libusb_get_active_config_descriptor(d_, &c); r < 0) return std::unexpected(r);
    Yapilandirma y;
    for (int i = 0; i < c->bNumInterfaces; ++i) {
      const auto& a = c->interface[i];
      auto& arayuz = y.arayuzler.emplace_back();
      for (int j = 0; j < a.num_altsetting; ++j) {
        const auto& s = a.altsetting[j];
        auto& alt = arayuz.alt_ayarlar.emplace_back(AltAyar{s.bInterfaceClass, {}});
        for (int k = 0; k < s.bNumEndpoints; ++k) {
          const auto& u = s.endpoint[k];
          alt.uc_noktalar.push_back({u.bEndpointAddress, u.bmAttributes, u.wMaxPacketSize});
        }
      }
    }
    libusb_free_config_descriptor(c);
    return y;
  }

  std::uint8_t veri_yolu() const override { return libusb_get_bus_number(d_); }
  std::uint8_t adres() const override { return libusb_get_device_address(d_); }

  UsbSonucu<std::unique_ptr<UsbTutamaci>> ac() override {
    libusb_device_handle* h = nullptr;
    if (int r = libusb_open(d_, &h); r < 0) return std::unexpected(r);
    // The handle receives the same context pointer, so an open handle keeps the context alive even
    // after its device object is gone.
    return std::make_unique<LibusbTutamaci>(baglam_, h);
  }

 private:
  std::shared_ptr<LibusbBaglami> baglam_;  // outlives the device reference
  libusb_device* d_;
};

// Devices receive shared_from_this, so this object must itself be owned by a shared_ptr, as
// baglam_olustur makes it; libusb_exit runs only after the last device and handle let go.
class LibusbBaglami final : public UsbBaglami, public std::enable_shared_from_this<LibusbBaglami> {
 public:
  explicit LibusbBaglami(libusb_context* c) : c_(c) {}
  ~LibusbBaglami() override { libusb_exit(c_); }

  UsbKodu usbdk_sec() override {
    int r = libusb_set_option(c_, LIBUSB_OPTION_USE_USBDK);
    // UsbDk exists only on Windows; elsewhere libusb says so, and its native back end is the one.
    return r == LIBUSB_ERROR_NOT_SUPPORTED ? LIBUSB_SUCCESS : r;
  }

  UsbSonucu<std::vector<std::shared_ptr<UsbAygiti>>> aygitlar() override {
    libusb_device** liste = nullptr;
    // n is either the number of devices or a negative libusb code.
    auto n = libusb_get_device_list(c_, &liste);
    if (n < 0) return std::unexpected(static_cast<int>(n));
    std::vector<std::shared_ptr<UsbAygiti>> sonuc;
    sonuc.reserve(static_cast<std::size_t>(n));
    // Every wrapper takes its reference before the list is freed with unref set to 1, so this
    // order matters: freeing first could drop a device's last reference.
    for (ssize_t i = 0; i < n; ++i) sonuc.push_back(std::make_shared<LibusbAygiti>(shared_from_this(), liste[i]));
    libusb_free_device_list(liste, 1);  // each device keeps the reference it took
    return sonuc;
  }

 private:
  libusb_context* c_;
};

class Libusb final : public UsbApi {
 public:
  UsbSonucu<std::shared_ptr<UsbBaglami>> baglam_olustur() override {
    libusb_context* c = nullptr;
    // On failure the init code is returned; on success ownership of the context passes to
    // LibusbBaglami.
    if (int r = libusb_init(&c); r < 0) return std::unexpected(r);
    return std::make_shared<LibusbBaglami>(c);
  }
};

}  // namespace

// Each call makes a fresh Libusb, and each baglam_olustur on it starts a separate libusb context.
std::shared_ptr<UsbApi> libusb_api() { return std::make_shared<Libusb>(); }

}  // namespace ekran::usb
