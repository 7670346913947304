/*
 * Keeps the process-wide iPad cable flags behind a lock; starting the cable tasks does nothing.
 */
#include "ekran-usb/kablo.hpp"

namespace ekran {

ortak::Kilitli<IpadKablo>& ipad_kablo() {
  static ortak::Kilitli<IpadKablo> deger;
  return deger;
}

void kablo_gorevlerini_baslat(SunucuPtr sunucu, std::function<void()> durum_bildir) {
  (void)sunucu;
  (void)durum_bildir;
}

}  // namespace ekran
