#pragma once
// The compact binary encoding shared with the peer: no field names, no counts of fields, no
// alignment; values follow each other in record order.
//
//   byte, i8          one byte as is
//   bool              0 or 1
//   u16, u32, u64     unsigned varint: 7 bits a byte, low group first, 0x80 = more follows
//   i16               zigzag to u16, then as u16
//   length            u64 varint
//   string, bytes     length, then the bytes (strings are UTF-8)
//   option            marker 0 or 1, then the value when 1
//   enumeration       variant index as u32 varint, then the variant's fields
//
// A varint may use at most 3 (u16), 5 (u32) or 10 (u64) bytes, and the last of those at most
// 3, 15 or 1. Longer-than-shortest forms within those limits are accepted.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ekran::ikili {

// i16 to u16: (n << 1) xor (n >> 15), the shift arithmetic.
constexpr std::uint16_t zigzag(std::int16_t n) {
  return static_cast<std::uint16_t>((static_cast<std::uint16_t>(n) << 1) ^ static_cast<std::uint16_t>(n >> 15));
}
constexpr std::int16_t zigzag_coz(std::uint16_t z) {
  return static_cast<std::int16_t>((z >> 1) ^ static_cast<std::uint16_t>(-(z & 1)));
}

// Appends encoded values to a growable buffer.
class Yazici {
 public:
  Yazici() = default;
  explicit Yazici(std::size_t beklenen) { tampon_.reserve(beklenen); }

  void bayt(std::uint8_t v) { tampon_.push_back(v); }
  void i8(std::int8_t v) { bayt(static_cast<std::uint8_t>(v)); }
  void mantik(bool v) { bayt(v ? 1 : 0); }
  void u16(std::uint16_t v) { degisken(v); }
  void u32(std::uint32_t v) { degisken(v); }
  void u64(std::uint64_t v) { degisken(v); }
  void i16(std::int16_t v) { degisken(zigzag(v)); }
  void uzunluk(std::size_t n) { degisken(n); }
  void sira(std::uint32_t i) { degisken(i); }  // enumeration index
  void secenek(bool var) { mantik(var); }       // option marker
  void metin(std::string_view s);
  void baytlar(std::span<const std::uint8_t> b);  // length, then the bytes
  void ham(std::span<const std::uint8_t> b);      // the bytes only (fixed arrays)

  std::size_t boyut() const { return tampon_.size(); }
  std::vector<std::uint8_t> al() && { return std::move(tampon_); }

 private:
  void degisken(std::uint64_t v);
  std::vector<std::uint8_t> tampon_;
};

// Counts the bytes a Yazici would append, so the buffer can be allocated once.
class Olcer {
 public:
  void bayt(std::uint8_t) { n_ += 1; }
  void i8(std::int8_t) { n_ += 1; }
  void mantik(bool) { n_ += 1; }
  void u16(std::uint16_t v) { n_ += degisken_boyu(v); }
  void u32(std::uint32_t v) { n_ += degisken_boyu(v); }
  void u64(std::uint64_t v) { n_ += degisken_boyu(v); }
  void i16(std::int16_t v) { n_ += degisken_boyu(zigzag(v)); }
  void uzunluk(std::size_t n) { n_ += degisken_boyu(n); }
  void sira(std::uint32_t i) { n_ += degisken_boyu(i); }
  void secenek(bool) { n_ += 1; }
  void metin(std::string_view s) { n_ += degisken_boyu(s.size()) + s.size(); }
  void baytlar(std::span<const std::uint8_t> b) { n_ += degisken_boyu(b.size()) + b.size(); }
  void ham(std::span<const std::uint8_t> b) { n_ += b.size(); }

  std::size_t boyut() const { return n_; }

 private:
  static std::size_t degisken_boyu(std::uint64_t v);
  std::size_t n_ = 0;
};

// Why a decode failed; the first fault wins.
enum class Kusur : std::uint8_t {
  Yok,
  VeriBitti,     // input ends inside a value, or a length or count exceeds what is left
  BozukTamsayi,  // varint too long for its width, or its last byte too large
  BozukMantik,   // bool byte other than 0 or 1
  BozukSecenek,  // option marker other than 0 or 1
  BozukUtf8,     // string bytes are not UTF-8
  AralikDisi,    // enumeration index beyond the last variant
};

// The Turkish words for a fault class.
std::string_view kusur_metni(Kusur k);

// Reads encoded values from a span. After the first fault every read yields a zero value and
// consumes nothing, so a decoder can read a whole record and check `kusur()` once at the end.
// Lengths and counts are checked against the bytes left before anything is allocated.
class Okuyucu {
 public:
  explicit Okuyucu(std::span<const std::uint8_t> veri) : konum_(veri.data()), son_(veri.data() + veri.size()) {}

  std::uint8_t bayt();
  std::int8_t i8() { return static_cast<std::int8_t>(bayt()); }
  bool mantik();
  std::uint16_t u16();
  std::uint32_t u32();
  std::uint64_t u64();
  std::int16_t i16() { return zigzag_coz(u16()); }
  // Enumeration index; above `son` is a fault.
  std::uint32_t sira(std::uint32_t son);
  // Option marker: true when a value follows.
  bool secenek();
  std::string metin();
  std::vector<std::uint8_t> baytlar();
  // Fills `hedef` (fixed arrays).
  void ham(std::span<std::uint8_t> hedef);
  // Element count of a list whose elements take at least one byte each.
  std::size_t liste_boyu();

  Kusur kusur() const { return kusur_; }
  std::size_t kalan() const { return static_cast<std::size_t>(son_ - konum_); }

 private:
  template <unsigned EnCok, std::uint8_t SonSinir>
  std::uint64_t degisken();
  // Length of a byte run, checked against what is left.
  std::size_t dizi_boyu();
  void bozuk(Kusur k);

  const std::uint8_t* konum_;
  const std::uint8_t* son_;
  Kusur kusur_ = Kusur::Yok;
};

}  // namespace ekran::ikili
