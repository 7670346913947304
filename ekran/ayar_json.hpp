#pragma once
// JSON forms of the device settings and known-device records: the file form of taninanlar.json
// (pretty) and the interface form handed to the pages (compact). json::yaz(x) gives the value to
// place inside a larger document (the status snapshot), json::oku<T>(d) reads one.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ekran/ayar.hpp"
#include "ekran/tur_adlari.hpp"
#include "ortak/hata.hpp"
#include "ortak/json_bicim.hpp"

template <>
struct ortak::json::KayitTanimi<ekran::CihazAyari> {
  using C = ekran::CihazAyari;
  static constexpr std::string_view ad = "CihazAyari";
  static constexpr std::array alanlar{
      alan<&C::ust_ornekle>("ust_ornekle"),     alan<&C::kenar_cikis>("kenar_cikis"),
      alan<&C::yerlesim>("yerlesim"),           alan<&C::girdi>("girdi"),
      alan<&C::itme>("itme"),                   alan<&C::ctrl_komut>("ctrl_komut"),
      alan<&C::serit>("serit"),                 alan<&C::cozunurluk>("cozunurluk"),
      alan<&C::hz>("hz"),                       alan<&C::kayma>("kayma"),
      alan<&C::kalite>("kalite"),               alan<&C::pil_tasarrufu>("pil_tasarrufu"),
      alan<&C::ayna>("ayna"),                   alan<&C::pano>("pano"),
  };
};

// `son` is [width, height, refresh rate].
template <>
struct ortak::json::Bicim<ekran::SonKip> {
  static Sonuc<ekran::SonKip> oku(const Deger& d);
  static nlohmann::ordered_json yaz(const ekran::SonKip& k);
};

// `panel` is [width, height, refresh rate, density].
template <>
struct ortak::json::Bicim<ekran::Panel> {
  static Sonuc<ekran::Panel> oku(const Deger& d);
  static nlohmann::ordered_json yaz(const ekran::Panel& p);
};

template <>
struct ortak::json::KayitTanimi<ekran::Taninan> {
  using T = ekran::Taninan;
  static constexpr std::string_view ad = "Taninan";
  static constexpr std::array alanlar{
      alan<&T::ad>("ad", true), alan<&T::acik>("acik", true), alan<&T::ayar>("ayar"),     alan<&T::tur>("tur"),
      alan<&T::son>("son"),     alan<&T::panel>("panel"),     alan<&T::yerler>("yerler"),
  };
};

namespace ekran {

// taninanlar.json: one array of the records in list order, in the file form.
std::string taninanlar_metni(const std::vector<Taninan>& liste);

// The file reader: the whole text must be one array of records; one refused record refuses all.
ortak::Sonuc<std::vector<Taninan>> taninanlar_oku(std::string_view metin);

// taninanlar.json read record by record: a record that is refused (a value of the wrong kind, a
// NUL byte, nesting too deep) is skipped and counted, the others are kept in file order. `tam` when
// the whole text was one array and every record read.
struct TaninanlarOkumasi {
  std::vector<Taninan> cihazlar;
  std::size_t atlanan = 0;
  bool tam = true;
};
TaninanlarOkumasi taninanlar_kayit_kayit_oku(std::string_view metin);

// The interface writer of a device's settings (compact, no white space).
std::string arayuz_metni(const CihazAyari& ayar);

// The interface reader: the `ayar` argument of the settings command, already parsed.
ortak::Sonuc<CihazAyari> cihaz_ayari_oku(const ortak::json::Deger& d);

}  // namespace ekran
