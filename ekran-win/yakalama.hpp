#pragma once
// Capture of one display output with the pointer drawn in.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ekran-win/cogaltma.hpp"
#include "ekran-win/doku.hpp"
#include "ekran-win/ekran_listesi.hpp"
#include "ortak/hata.hpp"

namespace ekranwin {

struct ImlecDurumu {
  bool gorunur = false;
  std::int32_t x = 0, y = 0;  // top-left of the pointer image, relative to the output
  std::vector<std::uint8_t> sekil;
  std::uint32_t tur = 0;
  std::uint32_t genislik = 0;
  std::uint32_t yukseklik = 0;  // drawn height (monochrome: half the reported one)
  std::uint32_t adim = 0;
};

// An open capture. Owned by the frame source and used by its frame thread only.
struct Yakalayici {
  EkranBilgisi ekran;
  ImlecDurumu imlec;
  std::unique_ptr<Cogaltici> cogaltici;
  std::optional<Doku> temiz;   // the last desktop image without the pointer
  std::shared_ptr<Doku> kare;  // the clean image with the pointer drawn in; handed out by kare_yakala
};

ortak::Sonuc<std::vector<EkranBilgisi>> ekranlari_listele(YakalamaSistemi& sistem);

// The named output (ASCII case ignored), or the main screen when no name is given.
ortak::Sonuc<Yakalayici> yakalayici_ac(YakalamaSistemi& sistem, const std::optional<std::string>& ekran_adi);

// The frame image (always the same object) with the latest desktop and the pointer; nullptr when
// nothing changed within `bekleme_ms`.
ortak::Sonuc<std::shared_ptr<Doku>> kare_yakala(Yakalayici& y, std::uint32_t bekleme_ms);

// Draws the pointer into `kare` (an image of the output's size).
void imlec_ciz(const ImlecDurumu& imlec, const EkranBilgisi& ekran, Doku& kare);

}  // namespace ekranwin
