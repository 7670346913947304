// The real libusb behind the seam, on whatever bus this machine has (often none).
#include "ekran-usb/usb_api.hpp"

#include <gtest/gtest.h>

#include "ekran-usb/usb_hatasi.hpp"

using namespace ekran::usb;

TEST(LibusbApi, BaglamUsbdkSecimiVeListeCalisir) {
  auto b = libusb_api()->baglam_olustur();
  if (!b) GTEST_SKIP() << "libusb başlatılamadı: " << usb_hata_metni(b.error());
  // UsbDk exists only on Windows: selecting it here is a success that changes nothing.
  EXPECT_EQ((*b)->usbdk_sec(), 0);
  auto l = (*b)->aygitlar();
  ASSERT_TRUE(l) << usb_hata_metni(l.error());
  for (auto& a : *l) {
    // Reading descriptors needs no permission; the devices outlive the context's last handle.
    EXPECT_TRUE(a->tanim()) << int(a->veri_yolu()) << ":" << int(a->adres());
  }
  auto cihazlar = std::move(*l);
  b->reset();
  for (auto& a : cihazlar) EXPECT_TRUE(a->tanim());
}
