#include "ekran-usb/ipad_varligi.hpp"

namespace ekran::usb {

namespace {

bool ipad_takili(UsbApi& usb) {
  auto baglam = usb.baglam_olustur();
  if (!baglam) return false;
  auto aygitlar = (*baglam)->aygitlar();
  if (!aygitlar) return false;
  for (const auto& a : *aygitlar) {
    auto t = a->tanim();
    if (!t) continue;  // a device whose descriptor cannot be read is passed over
    if (t->id_vendor == APPLE_VENDOR && t->id_product >= IPAD_URUN_ILK && t->id_product <= IPAD_URUN_SON)
      return true;
  }
  return false;
}

}  // namespace

IpadKablo ipad_var_mi(UsbApi& usb, const UsbmuxdAdresi& adres, std::chrono::milliseconds sinir) {
  IpadKablo k;
  k.takili = ipad_takili(usb);
  // Asked whatever the bus showed.
  k.apple = usbmuxd_yanitliyor_mu(adres, sinir);
  return k;
}

}  // namespace ekran::usb
