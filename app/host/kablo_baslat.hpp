#pragma once
// The start of the cable side: one call, made by the host's listener once its session server is
// built and before it accepts on the network, starts the cable tasks detached on the runtime.
#include <functional>
#include <memory>

#include <asio/any_io_executor.hpp>

#include "app/host/kablo_izle.hpp"
#include "ekran-usb/ipad_gorevleri.hpp"
#include "ekran-usb/usb_api.hpp"
#include "ekran/sunucu.hpp"
#include "ortak/durdurma.hpp"

namespace app {

// What the cable tasks take from their surroundings; the defaults are this machine's (usbmuxd's
// local socket or TCP 27015, libusb, standard error). Tests inject a fake service, a fake bus, short
// waits and a log of their own.
struct KabloAyari {
  ekran::usb::IpadAyari ipad;  // also the address the presence probe asks
  KabloIzlemeAyari izleme;     // its probe defaults to ipad_var_mi on `usb` and ipad.adres
  std::shared_ptr<ekran::usb::UsbApi> usb;  // libusb when null
};

// Starts, each detached on `yurutucu`: the iPad presence watch, the Android cable task and the
// iPad listener with the ALPN "ombry-dizoved/1". Returns at once and cannot fail; called once per
// process. `durdurma` (may be null) ends every task at the program's end.
void kablo_gorevlerini_baslat(asio::any_io_executor yurutucu, ekran::SunucuPtr sunucu, std::function<void()> bildir,
                              KabloAyari ayar, ortak::DurdurmaPtr durdurma);

}  // namespace app
