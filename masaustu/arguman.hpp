#pragma once
// A command's arguments as the framework reads them: one member of the call's argument object, read
// by its JSON form (ortak/json_bicim.hpp). A member that is missing, given twice or of the wrong
// kind is the framework's argument error, which names the command and the key.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "masaustu/komut.hpp"
#include "ortak/json_bicim.hpp"

namespace masaustu {

inline constexpr std::string_view EKSIK_ARGUMAN = "eksik";

// "{komut} komutunun {anahtar} argümanı geçersiz: {neden}".
ortak::Hata arguman_hatasi(std::string_view komut, std::string_view anahtar, std::string_view neden);

namespace detay {
template <class T>
struct SecmeliMi : std::false_type {};
template <class T>
struct SecmeliMi<std::optional<T>> : std::true_type {};

// The member's value; none when it is missing. Error: the member was given twice.
ortak::Sonuc<const ortak::json::Deger*> arguman_uyesi(const Cagri& cagri, std::string_view anahtar);
}  // namespace detay

// The argument `anahtar` of the call as T. A missing key counts as null, so an optional argument
// may be left out and any other is refused as missing.
template <class T>
ortak::Sonuc<T> arguman(const Cagri& cagri, std::string_view anahtar) {
  auto uye = detay::arguman_uyesi(cagri, anahtar);
  if (!uye) return ortak::hata(uye.error());
  if (!*uye) {
    if constexpr (detay::SecmeliMi<T>::value)
      return T{};
    else
      return ortak::hata(arguman_hatasi(cagri.komut, anahtar, EKSIK_ARGUMAN));
  }
  auto deger = ortak::json::oku<T>(**uye);
  if (!deger) return ortak::hata(arguman_hatasi(cagri.komut, anahtar, deger.error().mesaj));
  return deger;
}

}  // namespace masaustu
