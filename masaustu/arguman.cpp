/*
 * Builds the framework's argument error text and finds one named member among the call's
 * arguments.
 */
#include "masaustu/arguman.hpp"

#include <fmt/format.h>

namespace masaustu {

ortak::Hata arguman_hatasi(std::string_view komut, std::string_view anahtar, std::string_view neden) {
  return ortak::Hata{fmt::format("{} komutunun {} argümanı geçersiz: {}", komut, anahtar, neden)};
}

ortak::Sonuc<const ortak::json::Deger*> detay::arguman_uyesi(const Cagri& cagri, std::string_view anahtar) {
  const ortak::json::Deger* bulunan = nullptr;
  // When the arguments are not an object, no member is found, so every key reads as missing.
  if (auto* nesne = cagri.args.al<ortak::json::Deger::Nesne>()) {
    for (auto& u : *nesne) {
      if (u.ad != anahtar) continue;
      // A second match is refused even when both values are equal.
      if (bulunan) return ortak::hata(arguman_hatasi(cagri.komut, anahtar, ortak::json::tekrarlanan_alan(anahtar).mesaj));
      bulunan = &u.deger;
    }
  }
  return bulunan;
}

}  // namespace masaustu
