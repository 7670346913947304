/*
 * Implements the binary codec behind the framed records. Yazici appends variable-length integers,
 * length-prefixed texts and byte strings to a buffer, and Olcer::degisken_boyu counts the bytes
 * such an integer takes. Okuyucu reads these back from a byte range. It keeps the first fault it
 * meets and then jumps to the end, so a decoder can read a whole record and check once; each read
 * after a fault returns zero, false or empty.
 */
#include "ekran/ikili.hpp"

#include <cstring>

#include "ortak/utf8.hpp"

namespace ekran::ikili {

// Values are written as little-endian 7-bit groups, with the high bit set on every byte but the
// last. 300 is written as 0xAC 0x02, and values under 0x80 take one byte.
void Yazici::degisken(std::uint64_t v) {
  while (v >= 0x80) {
    tampon_.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  tampon_.push_back(static_cast<std::uint8_t>(v));
}

// Written as a length followed by the raw bytes; there is no UTF-8 check here, unlike in
// Okuyucu::metin.
void Yazici::metin(std::string_view s) {
  baytlar({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

void Yazici::baytlar(std::span<const std::uint8_t> b) {
  uzunluk(b.size());
  ham(b);
}

void Yazici::ham(std::span<const std::uint8_t> b) { tampon_.insert(tampon_.end(), b.begin(), b.end()); }

// Matches degisken byte for byte: 0 and 127 take 1 byte, 300 takes 2, and the largest uint64_t
// takes 10.
std::size_t Olcer::degisken_boyu(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

std::string_view kusur_metni(Kusur k) {
  switch (k) {
    case Kusur::Yok: return "kusur yok";
    case Kusur::VeriBitti: return "veri erken bitti";
    case Kusur::BozukTamsayi: return "geçersiz değişken uzunluklu tamsayı";
    case Kusur::BozukMantik: return "geçersiz mantıksal değer";
    case Kusur::BozukSecenek: return "geçersiz seçenek işareti";
    case Kusur::BozukUtf8: return "geçersiz UTF-8 metin";
    case Kusur::AralikDisi: return "tür sırası aralık dışında";
  }
  // Covers a value outside the listed enumerators.
  return "bilinmeyen kusur";
}

void Okuyucu::bozuk(Kusur k) {
  // Only the first fault is kept, so the VeriBitti that later reads hit at son_ does not hide the
  // real cause.
  if (kusur_ == Kusur::Yok) kusur_ = k;
  konum_ = son_;  // nothing more is read
}

std::uint8_t Okuyucu::bayt() {
  if (konum_ == son_) {
    bozuk(Kusur::VeriBitti);
    return 0;
  }
  return *konum_++;
}

bool Okuyucu::mantik() {
  auto b = bayt();
  // A byte above 1 is a fault, yet the call still returns false, so the caller reads on to the end
  // as usual.
  if (b > 1) bozuk(Kusur::BozukMantik);
  return b == 1;
}

bool Okuyucu::secenek() {
  auto b = bayt();
  if (b > 1) bozuk(Kusur::BozukSecenek);
  return b == 1;
}

// EnCok is the most bytes a value of the target width may take, and SonSinir is the largest value
// the last of them may hold. A larger last byte would spill past the width or set a continuation
// bit.
template <unsigned EnCok, std::uint8_t SonSinir>
std::uint64_t Okuyucu::degisken() {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < EnCok; ++i) {
    if (konum_ == son_) {
      bozuk(Kusur::VeriBitti);
      return 0;
    }
    std::uint8_t b = *konum_++;
    if (i == EnCok - 1) {
      // The last possible byte carries the top bits only, and no continuation.
      if (b > SonSinir) {
        bozuk(Kusur::BozukTamsayi);
        return 0;
      }
      return v | static_cast<std::uint64_t>(b) << (7 * i);
    }
    v |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return v;
  }
  return v;  // not reached
}

// For 16 bits, two bytes give 14 bits and the third may add 2 (at most 3). For 32 bits, four give
// 28 and the fifth adds 4 (15). For 64 bits, nine give 63 and the tenth adds 1.
std::uint16_t Okuyucu::u16() { return static_cast<std::uint16_t>(degisken<3, 3>()); }
std::uint32_t Okuyucu::u32() { return static_cast<std::uint32_t>(degisken<5, 15>()); }
std::uint64_t Okuyucu::u64() { return degisken<10, 1>(); }

// Accepts 0 through son inclusive.
std::uint32_t Okuyucu::sira(std::uint32_t son) {
  auto i = u32();
  if (i > son) {
    bozuk(Kusur::AralikDisi);
    return 0;
  }
  return i;
}

// A length is never allowed past the bytes left. A huge prefix fails at once instead of reserving
// memory, and metin and baytlar can then use n bytes without checking again.
std::size_t Okuyucu::dizi_boyu() {
  auto n = u64();
  if (n > kalan()) {
    bozuk(Kusur::VeriBitti);
    return 0;
  }
  return static_cast<std::size_t>(n);
}

std::size_t Okuyucu::liste_boyu() { return dizi_boyu(); }

std::string Okuyucu::metin() {
  auto n = dizi_boyu();
  // After a fault n is 0 and konum_ is son_, so this view is empty and valid; konum_ moves only
  // once the text passes the check.
  std::string_view ham_metin(reinterpret_cast<const char*>(konum_), n);
  if (!ortak::utf8_gecerli(ham_metin)) {
    bozuk(Kusur::BozukUtf8);
    return {};
  }
  konum_ += n;
  return std::string(ham_metin);
}

std::vector<std::uint8_t> Okuyucu::baytlar() {
  auto n = dizi_boyu();
  std::vector<std::uint8_t> v(konum_, konum_ + n);
  konum_ += n;
  return v;
}

void Okuyucu::ham(std::span<std::uint8_t> hedef) {
  if (hedef.size() > kalan()) {
    bozuk(Kusur::VeriBitti);
    // On short data nothing is partly copied; the whole target is zeroed, so callers never keep
    // its earlier contents.
    std::memset(hedef.data(), 0, hedef.size());
    return;
  }
  std::memcpy(hedef.data(), konum_, hedef.size());
  konum_ += hedef.size();
}

}  // namespace ekran::ikili
