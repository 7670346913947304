#pragma once
// Device settings and known-device records, and their JSON forms.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "ekran/turler.hpp"

namespace ekran {

struct CihazAyari {
  bool ust_ornekle = false;
  bool kenar_cikis = true;
  Yerlesim yerlesim = Yerlesim::Sol;
  bool girdi = true;
  Itme itme = Itme::Orta;
  bool ctrl_komut = true;
  bool serit = true;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cozunurluk;
  std::optional<std::uint32_t> hz;
  std::optional<std::uint16_t> kayma;
  Kalite kalite = Kalite::EnIyi;
  bool pil_tasarrufu = true;
  bool ayna = false;
  bool pano = true;
  bool operator==(const CihazAyari&) const = default;
};

struct SonKip {
  std::uint32_t genislik = 0, yukseklik = 0, hz = 0;
  bool operator==(const SonKip&) const = default;
};

struct Panel {
  std::uint32_t genislik = 0, yukseklik = 0, hz = 0;
  std::uint16_t yogunluk = 0;
  bool operator==(const Panel&) const = default;
};

struct Taninan {
  std::string ad;
  std::string acik;  // 64 lower-case hex digits
  CihazAyari ayar;
  CihazTuru tur = CihazTuru::Diger;
  std::optional<SonKip> son;
  std::optional<Panel> panel;
  std::map<std::string, CihazAyari> yerler;  // network key -> profile, ascending byte order

  // The profile for the network when there is one, else the base settings.
  const CihazAyari& gecerli_ayar(const std::optional<std::string>& ag) const;
  CihazAyari& gecerli_ayar(const std::optional<std::string>& ag);
  bool operator==(const Taninan&) const = default;
};

}  // namespace ekran
