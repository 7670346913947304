#pragma once
// The display system below capture: which outputs exist, and a duplication of one of them that hands
// out its newest desktop image and pointer state. Back ends: an X display (cogaltma_x11) and a
// display we draw ourselves (cogaltma_sim).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ekran-win/doku.hpp"
#include "ekran-win/ekran_listesi.hpp"
#include "ekran-win/satir_kumesi.hpp"
#include "ortak/hata.hpp"

namespace ekranwin {

// What one acquire reports.
struct CogaltmaKaresi {
  std::int64_t son_sunum = 0;    // non-zero: a new desktop image, in `masaustu`
  std::int64_t son_fare = 0;     // non-zero: the pointer moved, changed shape or visibility
  bool imlec_gorunur = false;
  std::int32_t imlec_x = 0, imlec_y = 0;  // top-left of the pointer image, relative to the output
  std::uint32_t sekil_boyu = 0;  // non-zero: a new pointer shape of this many bytes is ready
  // The duplication's own image, always the same size. It stays as it is until the next kare_al;
  // the caller may draw into it meanwhile but must put back what it changed before that call.
  std::optional<DokuAlani> masaustu;
  // The rows of `masaustu` that may differ from the image the previous acquire handed out; none:
  // every row.
  std::optional<SatirKumesi> degisen;
};

// Pointer shape kinds.
enum ImlecTuru : std::uint32_t { ImlecTekRenk = 1, ImlecRenkli = 2, ImlecMaskeli = 4 };

struct ImlecSekliBilgisi {
  std::uint32_t tur = 0;
  std::uint32_t genislik = 0;
  std::uint32_t yukseklik = 0;  // monochrome: both masks, twice the drawn height
  std::uint32_t adim = 0;
};

// One output's duplication. Used by one thread at a time; dropping it ends the duplication.
class Cogaltici {
 public:
  virtual ~Cogaltici() = default;
  // Waits up to `bekleme_ms` for a change; none when nothing changed in time. A lost display is an
  // error (the caller ends the stream and a new duplication may be opened). `son_sunum` and
  // `son_fare` are monotonic-clock readings in nanoseconds (made odd, so never zero) taken when the
  // change was found, before the image was fetched.
  virtual ortak::Sonuc<std::optional<CogaltmaKaresi>> kare_al(std::uint32_t bekleme_ms) = 0;
  // Writes the new pointer shape into `tampon`; fails when it is too small.
  virtual ortak::Sonuc<ImlecSekliBilgisi> imlec_sekli(std::span<std::uint8_t> tampon) = 0;
  // Ends the acquire of kare_al.
  virtual void kare_birak() = 0;
};

class YakalamaSistemi {
 public:
  virtual ~YakalamaSistemi() = default;
  virtual ortak::Sonuc<std::vector<EkranBilgisi>> ekranlar() = 0;
  virtual ortak::Sonuc<std::unique_ptr<Cogaltici>> cogalt(const EkranBilgisi& ekran) = 0;
};

}  // namespace ekranwin
