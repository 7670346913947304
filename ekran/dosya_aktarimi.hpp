#pragma once
// Files both ways inside a session, one file per bidirectional stream: a framed DosyaBasligi, the
// raw content, and one byte 0x01 back once the receiver has saved it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "ekran/oturum_ortami.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/hata.hpp"
#include "ortak/tanimlayici.hpp"

namespace ekran {

inline constexpr std::uint64_t DOSYA_SINIRI = 4294967296;  // 4 GiB, inclusive
inline constexpr std::size_t DOSYA_PARCASI = 262144;       // 256 KiB per read and write

// The path's last component as text, ignoring a trailing separator or "."; "" for a root or a path
// ending in "..". Invalid bytes replaced by U+FFFD. Names a file in events and in the host's records.
std::string son_bilesen(const std::filesystem::path& yol);

// A name from the peer made safe to create: no folders, no control or reserved characters, at most
// 200 characters, no surrounding white space, no leading dots; "dosya" when nothing is left.
std::string guvenli_dosya_adi(std::string_view ad);

// A new file in the folder open as `klasor_fd` (whose path is `klasor`) named `ad`, or "stem (n)ext"
// with n = 2, 3, … when that name is taken. A name longer than the file system takes loses whole
// characters from the end of its stem (down to one), then of its extension, until it fits with its
// " (n)". Created exclusively and owner-only: an existing entry or link is never opened, truncated or
// followed.
struct YeniDosya {
  std::filesystem::path yol;
  int fd = -1;  // owned by the caller
};
ortak::Sonuc<YeniDosya> benzersiz_olustur(int klasor_fd, const std::filesystem::path& klasor, std::string_view ad);

// Sends the local file `yol` on a new stream of the connection: DosyaGidiyor at each whole percent,
// then DosyaGitti with the error text when it failed. Sends at most the length announced in the
// header. A task of the session; runs to its end by itself.
tasima::awaitable<void> dosyayi_yolla(std::filesystem::path yol, tasima::BaglantiPtr baglanti,
                                      ortak::Gonderici<OturumOlayi> olaylar, AcikAnahtar acik);

// Makes the download folder ready and opens it: created owner-only, with its missing parents, when
// absent. Refused ("indirme klasörü başka bir kullanıcıya ait: {klasor}") when the folder, after
// links, belongs to another user than this one or root. The private fallback (`ozel`, IndirmeYeri)
// is used only when it is a real folder of this user that nobody else may enter ("indirme klasörü
// başkalarına açık: {klasor}").
ortak::Sonuc<ortak::Tanimlayici> indirme_klasoru_hazirla(const std::filesystem::path& klasor, bool ozel);

// Saves the file that the peer sends on `akis` under a cleaned, unique name in `klasor` (made ready
// by indirme_klasoru_hazirla), answers 0x01 and sends DosyaGeldi. A failure leaves no partial file,
// sends no answer and no event, resets the stream and prints one line "dosya alınamadı: {}".
tasima::awaitable<void> dosyayi_al(tasima::CiftYonluAkis akis, std::filesystem::path klasor, bool ozel,
                                   ortak::Gonderici<OturumOlayi> olaylar, AcikAnahtar acik);

}  // namespace ekran
