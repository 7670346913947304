#include "ekran-win/doku.hpp"

namespace ekranwin {

Doku Doku::yeni(std::uint32_t genislik, std::uint32_t yukseklik) {
  Doku d;
  d.genislik = genislik;
  d.yukseklik = yukseklik;
  d.adim = std::size_t{genislik} * 4;
  d.veri.assign(d.adim * yukseklik, 0);
  return d;
}

Nv12Doku Nv12Doku::yeni(std::uint32_t genislik, std::uint32_t yukseklik) {
  Nv12Doku d;
  d.genislik = genislik;
  d.yukseklik = yukseklik;
  // The converter's vector code writes whole blocks past the end of a row: rows padded to a block,
  // and a block of slack after the last, keep one slice's row from spilling into another's.
  constexpr std::size_t BLOK = 64;
  auto hizala = [](std::size_t n) { return (n + BLOK - 1) / BLOK * BLOK; };
  d.y_adim = hizala(genislik);
  d.uv_adim = hizala(std::size_t{(genislik + 1) / 2} * 2);
  d.y.assign(d.y_adim * yukseklik + BLOK, 0);
  d.uv.assign(d.uv_adim * ((yukseklik + 1) / 2) + BLOK, 128);
  return d;
}

ortak::Hata boyut_uyusmuyor(std::uint32_t genislik, std::uint32_t yukseklik, std::uint32_t beklenen_genislik,
                            std::uint32_t beklenen_yukseklik) {
  return {fmt::format("doku boyutu uyuşmuyor ({}×{} → {}×{})", genislik, yukseklik, beklenen_genislik,
                      beklenen_yukseklik)};
}

}  // namespace ekranwin
