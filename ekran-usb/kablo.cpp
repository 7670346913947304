#include "ekran-usb/kablo.hpp"

namespace ekran {

ortak::Kilitli<IpadKablo>& ipad_kablo() {
  static ortak::Kilitli<IpadKablo> deger;
  return deger;
}

}  // namespace ekran
