#pragma once
// The arithmetic of a running session: packet numbers, the peer's acknowledgements, the congestion
// flag, the 250 ms measurement tick and the battery rule. Pure: time comes in as arguments. Owned
// by the session loop; allocates nothing.
#include <cstdint>
#include <optional>

#include "ekran/ayar.hpp"
#include "ekran/hiz.hpp"
#include "ekran/mesaj.hpp"
#include "ortak/saat.hpp"

namespace ekran {

class DonguDurumu {
 public:
  DonguDurumu(const EkranAyari& ekran, const CihazAyari& ayar, HizSinirlari sinirlar, ortak::MonotonZaman simdi);

  // A packet from the frame source: its number, the first being 1.
  std::uint32_t paket_geldi() { return ++gonderilen_; }

  // KareAlindi: the highest number the peer has acknowledged only ever grows.
  void onaylandi(std::uint32_t sira);

  // Packets sent and not yet acknowledged (0 when the peer acknowledged more than was sent).
  std::uint32_t bekleyen() const;

  // More unacknowledged packets than max(8, hz ÷ 4): the frame source stops encoding new images.
  bool tikanik() const;

  struct Tik {
    std::optional<std::uint32_t> yeni_hiz;  // send to the frame source and as BitHizi
    bool tikanik = false;
    std::uint32_t kbit = 0;
    std::uint32_t ucusta = 0;
    std::uint32_t kare_sn = 0;
  };
  // One step of the timer: congestion, the bitrate controller and frames per second.
  Tik tik(ortak::MonotonZaman simdi);

  struct PilSonucu {
    std::optional<std::uint32_t> yeni_hiz;  // the ceiling lowered the current rate
    bool tasarruf = false;
  };
  PilSonucu pil(const mesaj::Pil& pil);

  std::uint32_t kbit() const { return hiz_.guncel(); }

 private:
  std::uint32_t hz_;
  bool pil_tasarrufu_;
  std::uint32_t en_cok_;
  HizDenetci hiz_;
  std::uint32_t gonderilen_ = 0;
  std::uint32_t onaylanan_ = 0;
  std::uint32_t son_adim_gonderilen_ = 0;
  bool tasarruf_ = false;
  ortak::MonotonZaman olcum_zamani_;
  std::uint32_t olcum_gonderilen_ = 0;
  std::uint32_t kare_sn_ = 0;
};

}  // namespace ekran
