#pragma once
// BGRA to NV12 (BT.709, limited range) with scaling, into four images used in rotation so that the
// encoder may still hold an earlier one while the next is written. Only rows that changed are
// converted again: each slot remembers the input rows it has not caught up with.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "ekran-win/doku.hpp"
#include "ekran-win/satir_kumesi.hpp"
#include "ortak/hata.hpp"

struct SwsContext;

namespace ekranwin {

struct Nv12Donusturucu {
  struct SwsSilici {
    void operator()(SwsContext* s) const;
  };
  std::array<std::shared_ptr<Nv12Doku>, 4> yuvalar;
  std::array<SatirKumesi, 4> eskimis;  // per slot: input rows changed since the slot was written
  std::uint64_t sayac = 0;  // the next conversion writes slot sayac mod 4
  std::uint32_t giris_genislik = 0, giris_yukseklik = 0;
  std::unique_ptr<SwsContext, SwsSilici> sws;
};

ortak::Sonuc<Nv12Donusturucu> nv12_donusturucu_kur(std::uint32_t giris_genislik, std::uint32_t giris_yukseklik,
                                                   std::uint32_t cikis_genislik, std::uint32_t cikis_yukseklik);

// The slot just written. The image must have the input size. `degisen`: the input rows that changed
// since the previous call, every row when not given.
ortak::Sonuc<std::shared_ptr<Nv12Doku>> nv12_donustur(Nv12Donusturucu& d, const DokuGorunumu& kaynak,
                                                      const std::optional<SatirKumesi>& degisen = std::nullopt);

}  // namespace ekranwin
