#pragma once
// Images in memory: the stand-ins for the graphics card's textures.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ortak/hata.hpp"

namespace ekranwin {

// A read-only look at BGRA pixels someone else owns (a captured image).
struct DokuGorunumu {
  std::uint32_t genislik = 0, yukseklik = 0;
  std::size_t adim = 0;  // bytes per row
  const std::uint8_t* veri = nullptr;

  const std::uint8_t* piksel(std::uint32_t x, std::uint32_t y) const { return veri + y * adim + std::size_t{x} * 4; }
};

// BGRA pixels someone else owns that the holder may change in place (the display system's image,
// into which capture draws the pointer).
struct DokuAlani {
  std::uint32_t genislik = 0, yukseklik = 0;
  std::size_t adim = 0;
  std::uint8_t* veri = nullptr;

  std::uint8_t* piksel(std::uint32_t x, std::uint32_t y) const { return veri + y * adim + std::size_t{x} * 4; }
  DokuGorunumu gorunum() const { return {genislik, yukseklik, adim, veri}; }
};

// A BGRA image (byte order blue, green, red, alpha), rows `adim` bytes apart.
struct Doku {
  std::uint32_t genislik = 0, yukseklik = 0;
  std::size_t adim = 0;
  std::vector<std::uint8_t> veri;

  static Doku yeni(std::uint32_t genislik, std::uint32_t yukseklik);
  std::uint8_t* piksel(std::uint32_t x, std::uint32_t y) { return veri.data() + y * adim + std::size_t{x} * 4; }
  const std::uint8_t* piksel(std::uint32_t x, std::uint32_t y) const {
    return veri.data() + y * adim + std::size_t{x} * 4;
  }
  DokuGorunumu gorunum() const { return {genislik, yukseklik, adim, veri.data()}; }
  DokuAlani alan() { return {genislik, yukseklik, adim, veri.data()}; }
};

// An NV12 image: full-size luma plane, then interleaved Cb/Cr at half size in both directions. Rows
// are `y_adim` and `uv_adim` bytes apart, more than the picture's width.
struct Nv12Doku {
  std::uint32_t genislik = 0, yukseklik = 0;
  std::size_t y_adim = 0, uv_adim = 0;
  std::vector<std::uint8_t> y, uv;

  static Nv12Doku yeni(std::uint32_t genislik, std::uint32_t yukseklik);
};

// "doku boyutu uyuşmuyor (given → expected)": an image of the wrong size was handed in.
ortak::Hata boyut_uyusmuyor(std::uint32_t genislik, std::uint32_t yukseklik, std::uint32_t beklenen_genislik,
                            std::uint32_t beklenen_yukseklik);

}  // namespace ekranwin
