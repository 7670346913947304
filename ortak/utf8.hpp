#pragma once
// UTF-8 text helpers for names and texts that come from peers and pages.
#include <cstddef>
#include <string>
#include <string_view>

namespace ortak {

bool utf8_gecerli(std::string_view s);

// Invalid sequences become U+FFFD, one per maximal invalid subpart.
std::string utf8_kayipli(std::string_view s);

// The first `en_cok` code points of valid UTF-8 text.
std::string_view utf8_kes(std::string_view s, std::size_t en_cok);

std::size_t utf8_uzunluk(std::string_view s);

// The code point whose sequence starts at byte `i` (< s.size()) and how many bytes it takes. An
// invalid sequence reads as U+FFFD over its maximal invalid subpart (at least one byte), as
// utf8_kayipli replaces it.
struct KodNoktasi {
  char32_t deger;
  std::size_t boy;
};
KodNoktasi utf8_kod_noktasi(std::string_view s, std::size_t i);

// UTF-16 code units of the text (invalid UTF-8 is first replaced as by utf8_kayipli).
std::u16string utf16_yaz(std::string_view s);

// UTF-8 text of UTF-16 code units; each unpaired surrogate becomes U+FFFD.
std::string utf16_oku(std::u16string_view s);

// Equal when only the case of ASCII letters differs; other bytes must match exactly.
bool ascii_esit(std::string_view a, std::string_view b);

// ASCII letters in lower case; other bytes unchanged.
std::string ascii_kucuk(std::string_view s);

// Strips Unicode white space (White_Space property) at both ends of valid UTF-8 text.
std::string_view bosluk_kirp(std::string_view s);

}  // namespace ortak
