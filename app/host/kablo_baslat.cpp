/*
 * Starts the three cable tasks detached on `yurutucu`, all sharing `durdurma`: the iPad presence
 * watch, the Android cable task and the iPad listener. When `ayar.usb` is null, libusb_api is
 * used, and that same API backs the default presence probe and the Android task.
 */
#include "app/host/kablo_baslat.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "ekran-usb/android_kablosu.hpp"
#include "ekran/etiketler.hpp"

namespace app {

void kablo_gorevlerini_baslat(asio::any_io_executor yurutucu, ekran::SunucuPtr sunucu, std::function<void()> bildir,
                              KabloAyari ayar, ortak::DurdurmaPtr durdurma) {
  auto usb = ayar.usb ? ayar.usb : ekran::usb::libusb_api();

  // 1. The iPad presence watch.
  auto izleme = ayar.izleme;
  izleme.durdurma = durdurma;
  // A probe given in the settings is kept as is; otherwise the probe asks ipad_var_mi on the
  // chosen bus at the iPad listener's address.
  if (!izleme.yokla)
    izleme.yokla = [usb, adres = ayar.ipad.adres] { return ekran::usb::ipad_var_mi(*usb, adres); };
  asio::co_spawn(yurutucu, kablo_izle(std::move(bildir), std::move(izleme)), asio::detached);

  // 2. The Android cable task, given a second reference to `sunucu`.
  ekran::usb::AndroidKablosuAyari android{.usb = usb, .satir = ayar.ipad.gunluk, .durdurma = durdurma};
  // `sunucu` is copied here and only moved into the listener afterwards, so this order must stay.
  asio::co_spawn(yurutucu, ekran::usb::android_kablo_gorevi(sunucu, std::move(android)), asio::detached);

  // 3. The iPad listener.
  auto ipad = ayar.ipad;
  ipad.durdurma = durdurma;
  std::string alpn(ekran::ALPN);
  asio::co_spawn(yurutucu, ekran::usb::ipad_dinleyici(std::move(sunucu), std::move(alpn), std::move(ipad)),
                 asio::detached);
}

}  // namespace app
