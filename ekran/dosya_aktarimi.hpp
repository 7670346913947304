#pragma once
// Files both ways inside a session, one file per bidirectional stream: a framed DosyaBasligi, the
// raw content, and one byte 0x01 back once the receiver has saved it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "ortak/hata.hpp"

namespace ekran {

inline constexpr std::uint64_t DOSYA_SINIRI = 4294967296;  // 4 GiB, inclusive
inline constexpr std::size_t DOSYA_PARCASI = 262144;       // 256 KiB per read and write

// A name from the peer made safe to create: no folders, no control or reserved characters, at most
// 200 characters, no surrounding white space, no leading dots; "dosya" when nothing is left.
std::string guvenli_dosya_adi(std::string_view ad);

// A new file in `klasor` named `ad`, or "stem (n)ext" with n = 2, 3, … when that name is taken.
// Created exclusively: an existing entry or link is never opened, truncated or followed.
struct YeniDosya {
  std::filesystem::path yol;
  int fd = -1;  // owned by the caller
};
ortak::Sonuc<YeniDosya> benzersiz_olustur(const std::filesystem::path& klasor, std::string_view ad);

}  // namespace ekran
