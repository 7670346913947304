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
#include "ekran-win/satir_kumesi.hpp"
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

// A rectangle of an image; empty when either side is 0.
struct Dikdortgen {
  std::uint32_t sol = 0, ust = 0, genislik = 0, yukseklik = 0;
  bool bos() const { return genislik == 0 || yukseklik == 0; }
};

// The pixels the drawn pointer covers, to be put back.
struct ImlecAlti {
  Dikdortgen alan;
  std::vector<std::uint8_t> pikseller;  // alan.genislik * 4 bytes a row
};

// An open capture. Owned by the frame source and used by its frame thread only.
struct Yakalayici {
  EkranBilgisi ekran;
  ImlecDurumu imlec;
  std::unique_ptr<Cogaltici> cogaltici;
  // The duplication's latest image, with the pointer drawn straight into it: no copy of the desktop
  // is made. What the pointer covers is put back before the next acquire.
  std::optional<DokuAlani> goruntu;
  ImlecAlti imlec_alti;
  SatirKumesi degisen;  // rows changed since the last frame handed out
};

// One captured frame.
struct YakalananKare {
  DokuGorunumu goruntu;  // the latest desktop with the pointer; valid until the next kare_yakala
  SatirKumesi degisen;   // the rows that may differ from the frame handed out before
};

ortak::Sonuc<std::vector<EkranBilgisi>> ekranlari_listele(YakalamaSistemi& sistem);

// The named output (ASCII case ignored), or the main screen when no name is given.
ortak::Sonuc<Yakalayici> yakalayici_ac(YakalamaSistemi& sistem, const std::optional<std::string>& ekran_adi);

// The latest desktop with the pointer, or none when nothing changed within `bekleme_ms`. Between
// calls `y.goruntu` always shows the latest desktop with the pointer.
ortak::Sonuc<std::optional<YakalananKare>> kare_yakala(Yakalayici& y, std::uint32_t bekleme_ms);

// Where the pointer lands on an image of the output's size, clipped to it.
Dikdortgen imlec_alani(const ImlecDurumu& imlec, const EkranBilgisi& ekran, std::uint32_t genislik,
                       std::uint32_t yukseklik);

// Draws the pointer into `kare` (an image of the output's size), within imlec_alani only.
void imlec_ciz(const ImlecDurumu& imlec, const EkranBilgisi& ekran, const DokuAlani& kare);

}  // namespace ekranwin
