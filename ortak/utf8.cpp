/*
 * Decodes UTF-8 by classifying each lead byte and checking its continuation bytes in onek; from
 * that, dizi_boyu gives a valid sequence's length and gecersiz_boyu the bytes one replacement
 * covers. The public functions walk text with these two to convert, count, cut or trim it, and
 * utf8_gecerli first skips 32-byte all-ASCII blocks with a word-wide test. Invalid bytes become
 * U+FFFD where text is converted and count as one code point where it is measured.
 */
#include "ortak/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ortak {

namespace {

// The sequence starting at s[i]: how many bytes it should have (0 for a byte that cannot start
// one) and how many of them are there and well-formed (the maximal subpart).
struct Onek {
  std::size_t beklenen;
  std::size_t uyan;
};

Onek onek(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return {1, 1};
  std::size_t n;
  // These bounds apply to the second byte only; E0, ED, F0 and F4 narrow them to exclude overlong
  // forms, surrogates and values above U+10FFFF.
  unsigned char alt = 0x80, ust = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) { n = 3; alt = 0xA0; }
  else if (c == 0xED) { n = 3; ust = 0x9F; }
  else if (c >= 0xE1 && c <= 0xEF) n = 3;
  else if (c == 0xF0) { n = 4; alt = 0x90; }
  else if (c == 0xF4) { n = 4; ust = 0x8F; }
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else return {0, 1};
  std::size_t k = 1;
  // Example: E2 82 followed by 'a' gives {3, 2}, so both bytes become one U+FFFD; a second byte
  // out of range gives uyan 1.
  if (i + k < s.size() && b(i + k) >= alt && b(i + k) <= ust) {
    ++k;
    while (k < n && i + k < s.size() && (b(i + k) & 0xC0) == 0x80) ++k;
  }
  return {n, k};
}

// Length of the valid sequence at s[i], or 0 when it is invalid there.
std::size_t dizi_boyu(std::string_view s, std::size_t i) {
  auto o = onek(s, i);
  return o.uyan == o.beklenen ? o.beklenen : 0;
}

// How many bytes of an invalid sequence form one maximal subpart (at least 1).
std::size_t gecersiz_boyu(std::string_view s, std::size_t i) { return onek(s, i).uyan; }

char32_t kod_noktasi(std::string_view s, std::size_t i, std::size_t n) {
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  switch (n) {
    case 1: return b(i);
    // The masks drop the length bits: C4 9F gives (0x04 << 6) | 0x1F = U+011F.
    case 2: return (b(i) & 0x1F) << 6 | (b(i + 1) & 0x3F);
    case 3: return (b(i) & 0x0F) << 12 | (b(i + 1) & 0x3F) << 6 | (b(i + 2) & 0x3F);
    default: return (b(i) & 0x07) << 18 | (b(i + 1) & 0x3F) << 12 | (b(i + 2) & 0x3F) << 6 | (b(i + 3) & 0x3F);
  }
}

bool bosluk_mu(char32_t c) {
  switch (c) {
    // The White_Space code points; 0x2000 to 0x200A are caught by the range below.
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

constexpr std::size_t BLOK = 32;

// Whether the BLOK bytes at i are all ASCII. Clipboard texts of a mebibyte are mostly ASCII, and
// checking them byte by byte costs far more than copying them.
bool ascii_blok(std::string_view s, std::size_t i) {
  std::uint64_t hepsi = 0;
  for (std::size_t k = 0; k < BLOK; k += 8) {
    std::uint64_t w;
    // memcpy reads the 8 bytes without needing alignment, and OR-ing all four words keeps any high
    // bit that is set.
    std::memcpy(&w, s.data() + i + k, 8);
    hepsi |= w;
  }
  return (hepsi & 0x8080808080808080ull) == 0;
}

}  // namespace

bool utf8_gecerli(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    // Only a full block is tested word by word; a shorter tail goes byte by byte below.
    if (i + BLOK <= s.size() && ascii_blok(s, i)) {
      i += BLOK;
      continue;
    }
    // Byte by byte to the end of this block; a sequence may run past it.
    for (auto son = std::min(s.size(), i + BLOK); i < son;) {
      auto n = dizi_boyu(s, i);
      if (n == 0) return false;
      i += n;
    }
  }
  return true;
}

std::string utf8_kayipli(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (auto n = dizi_boyu(s, i)) {
      r.append(s.substr(i, n));
      i += n;
    } else {
      r.append("\xEF\xBF\xBD");
      // gecersiz_boyu is at least 1, so the loop always moves on.
      i += gecersiz_boyu(s, i);
    }
  }
  return r;
}

KodNoktasi utf8_kod_noktasi(std::string_view s, std::size_t i) {
  if (auto n = dizi_boyu(s, i)) return {kod_noktasi(s, i, n), n};
  return {0xFFFD, gecersiz_boyu(s, i)};
}

std::u16string utf16_yaz(std::string_view s) {
  std::u16string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto [c, boy] = utf8_kod_noktasi(s, i);
    i += boy;
    // Above U+FFFF: 0x1F600 - 0x10000 = 0xF600 gives D83D then DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(c));
    }
  }
  return r;
}

std::string utf16_oku(std::u16string_view s) {
  std::string r;
  r.reserve(s.size());
  auto ekle = [&](char32_t c) {
    if (c < 0x80) {
      r.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      r.push_back(static_cast<char>(0xC0 | (c >> 6)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      r.push_back(static_cast<char>(0xE0 | (c >> 12)));
      r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      r.push_back(static_cast<char>(0xF0 | (c >> 18)));
      r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Only a high surrogate directly followed by a low one is paired: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      ekle(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      ekle(0xFFFD);
    } else {
      ekle(c);
    }
  }
  return r;
}

std::string_view utf8_kes(std::string_view s, std::size_t en_cok) {
  std::size_t i = 0;
  for (std::size_t sayi = 0; i < s.size() && sayi < en_cok; ++sayi) {
    auto n = dizi_boyu(s, i);
    // An invalid byte counts as one code point and is stepped over alone, so the loop always
    // advances.
    i += n ? n : 1;
  }
  return s.substr(0, i);
}

std::size_t utf8_uzunluk(std::string_view s) {
  std::size_t sayi = 0;
  for (std::size_t i = 0; i < s.size(); ++sayi) {
    auto n = dizi_boyu(s, i);
    // Counts as utf8_kes steps: an invalid byte is one.
    i += n ? n : 1;
  }
  return sayi;
}

namespace {
// Only A to Z change, so bytes of multibyte UTF-8 sequences, all 0x80 or above, stay as they are.
char kucuk(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool ascii_esit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (kucuk(a[i]) != kucuk(b[i])) return false;
  return true;
}

std::string ascii_kucuk(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = kucuk(c);
  return r;
}

std::string_view bosluk_kirp(std::string_view s) {
  std::size_t bas = 0;
  while (bas < s.size()) {
    auto n = dizi_boyu(s, bas);
    // Stops at an invalid byte as well as at a non-space.
    if (n == 0 || !bosluk_mu(kod_noktasi(s, bas, n))) break;
    bas += n;
  }
  std::size_t son = s.size();
  while (son > bas) {
    // step back to the start of the last code point
    std::size_t k = son - 1;
    while (k > bas && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    auto n = dizi_boyu(s, k);
    // k + n != son means the sequence found does not end exactly at son, which is an invalid tail,
    // so trimming stops.
    if (n == 0 || k + n != son || !bosluk_mu(kod_noktasi(s, k, n))) break;
    son = k;
  }
  return s.substr(bas, son - bas);
}

}  // namespace ortak
