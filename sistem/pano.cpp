/*
 * Combines text and image reads into one clipboard result and keeps a clipboard in memory. Its
 * text, image and change counter are guarded by one mutex, and every write replaces both formats
 * at once and advances the counter.
 */
#include "sistem/pano.hpp"

namespace sistem {

PanoIcerigi Pano::icerik_oku() const {
  // Any text, even an empty string, means the image is not read.
  if (auto metin = metin_oku()) return {std::move(metin), std::nullopt};
  return {std::nullopt, gorsel_oku()};
}

std::uint32_t BellekPanosu::sira() const {
  std::lock_guard k(kilit_);
  return sira_;
}

std::optional<std::string> BellekPanosu::metin_oku() const {
  std::lock_guard k(kilit_);
  return metin_;
}

std::optional<RgbaGorsel> BellekPanosu::gorsel_oku() const {
  std::lock_guard k(kilit_);
  return gorsel_;
}

bool BellekPanosu::metin_yaz(std::string_view metin) {
  // Writing text clears any image held before.
  kopyala(std::string(metin), std::nullopt);
  return true;
}

bool BellekPanosu::gorsel_yaz(const RgbaGorsel& gorsel) {
  // The pixel buffer must hold exactly width × height × 4 bytes; a 2×3 image needs 24 bytes.
  if (gorsel.piksel.size() != std::size_t{gorsel.genislik} * gorsel.yukseklik * 4) return false;
  kopyala(std::nullopt, gorsel);
  return true;
}

void BellekPanosu::kopyala(std::optional<std::string> metin, std::optional<RgbaGorsel> gorsel) {
  std::lock_guard k(kilit_);
  metin_ = std::move(metin);
  gorsel_ = std::move(gorsel);
  // The counter starts at 1 and wraps around as an unsigned number.
  ++sira_;
}

}  // namespace sistem
