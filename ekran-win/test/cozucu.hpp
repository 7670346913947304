#pragma once
// Decoding of our own packets with libavcodec, and picture comparison, for checks on the media path.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ekran-win/doku.hpp"
#include "ortak/hata.hpp"

namespace ekranwin::test {

struct CozulenKare {
  Doku bgra;  // converted back with BT.709 limited range
  bool anahtar = false;
};

class Cozucu {
 public:
  explicit Cozucu(bool hevc);
  ~Cozucu();
  // Decodes one access unit; every picture it completes is returned.
  ortak::Sonuc<std::vector<CozulenKare>> coz(std::span<const std::uint8_t> paket);

 private:
  struct Ic;
  std::unique_ptr<Ic> ic_;
};

// Peak signal-to-noise ratio in dB over the B, G and R bytes of two images of equal size.
double psnr(const Doku& a, const Doku& b);

}  // namespace ekranwin::test
