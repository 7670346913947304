#pragma once
// The display outputs of the desktop as the display platform describes them.
#include <cstdint>
#include <string>
#include <vector>

#include "ortak/hata.hpp"
#include "sistem/ekran_sistemi.hpp"

namespace ekranwin {

struct EkranBilgisi {
  std::string ad;  // the output's device name
  std::int32_t x = 0, y = 0;
  std::int32_t genislik = 0, yukseklik = 0;
  bool birincil = false;  // sits at the desktop origin 0,0, which makes it the main screen
  bool operator==(const EkranBilgisi&) const = default;
};

// Every output of every adapter in the system's order. The error is the system's.
ortak::Sonuc<std::vector<EkranBilgisi>> ekranlari_listele(sistem::EkranSistemi& ekranlar);

}  // namespace ekranwin
