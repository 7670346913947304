#pragma once
// The variant names of the shared enumerations: their JSON form (file and interface) and the words
// of the event log. `varyant_adi(e)` gives the name of any of them.
#include <array>
#include <string_view>

#include "ekran/turler.hpp"
#include "ortak/json_bicim.hpp"

template <>
struct ortak::json::Varyantlar<ekran::Yerlesim> {
  static constexpr std::string_view tur = "Yerlesim";
  static constexpr std::array<std::string_view, 4> adlar{"Sol", "Sag", "Ust", "Alt"};
};

template <>
struct ortak::json::Varyantlar<ekran::Kalite> {
  static constexpr std::string_view tur = "Kalite";
  static constexpr std::array<std::string_view, 3> adlar{"PilTasarrufu", "Dengeli", "EnIyi"};
};

template <>
struct ortak::json::Varyantlar<ekran::Itme> {
  static constexpr std::string_view tur = "Itme";
  static constexpr std::array<std::string_view, 3> adlar{"Hafif", "Orta", "Guclu"};
};

template <>
struct ortak::json::Varyantlar<ekran::CihazTuru> {
  static constexpr std::string_view tur = "CihazTuru";
  static constexpr std::array<std::string_view, 6> adlar{"Diger", "Windows", "Android", "Mac", "Ios", "Harmony"};
};

template <>
struct ortak::json::Varyantlar<ekran::EkranKipi> {
  static constexpr std::string_view tur = "EkranKipi";
  static constexpr std::array<std::string_view, 3> adlar{"Genislet", "Ayna", "Dokunmatik"};
};

namespace ekran {

using ortak::json::varyant_adi;

// Kodek has no JSON form; its names appear only in the event log.
constexpr std::string_view varyant_adi(Kodek k) { return k == Kodek::Hevc ? "Hevc" : "H264"; }

}  // namespace ekran
