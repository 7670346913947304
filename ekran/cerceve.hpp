#pragma once
// Framing of the session's records: a u32 big-endian body length, then the body, one value in the
// compact binary encoding (ekran/ikili.hpp). The control stream carries `Mesaj` frames; each video
// stream starts with a `KareBasligi` frame and each file stream with a `DosyaBasligi` frame, their raw
// contents following unframed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ekran/mesaj.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/hata.hpp"

namespace ekran {

// Largest body a reader accepts (inclusive) and a writer sends.
inline constexpr std::size_t CERCEVE_SINIRI = 1048576;

// Bodies, without the length prefix. Encoding cannot fail.
std::vector<std::uint8_t> mesaj_kodla(const Mesaj& m);
std::vector<std::uint8_t> kare_basligi_kodla(const KareBasligi& b);
std::vector<std::uint8_t> dosya_basligi_kodla(const DosyaBasligi& b);

// Decode one value from the front of a body; bytes after it are ignored. The error names the fault
// class ("veri erken bitti", "geçersiz UTF-8 metin", ...).
ortak::Sonuc<Mesaj> mesaj_coz(std::span<const std::uint8_t> govde);
ortak::Sonuc<KareBasligi> kare_basligi_coz(std::span<const std::uint8_t> govde);
ortak::Sonuc<DosyaBasligi> dosya_basligi_coz(std::span<const std::uint8_t> govde);

// The 4-byte big-endian length prefix.
std::array<std::uint8_t, 4> cerceve_oneki(std::uint32_t uzunluk);

// Writes the prefix, then the body (two writes). A body over CERCEVE_SINIRI is refused with
// "çerçeve çok büyük ({} bayt)" and nothing is written. Write errors of the stream come back unchanged.
// No lock: callers write to one stream from one task at a time.
tasima::awaitable<ortak::Sonuc<>> cerceve_govdesi_yaz(tasima::GonderAkisi& akis, std::span<const std::uint8_t> govde);
tasima::awaitable<ortak::Sonuc<>> cerceve_yaz(tasima::GonderAkisi& akis, const Mesaj& m);

// Reads one frame's body. A length over CERCEVE_SINIRI is "çerçeve çok büyük ({} bayt)" and the body
// is not read; a stream that ends inside the frame is a read error; transport errors come back unchanged.
tasima::awaitable<ortak::Sonuc<std::vector<std::uint8_t>>> cerceve_govdesi_oku(tasima::AlAkisi& akis);
tasima::awaitable<ortak::Sonuc<Mesaj>> cerceve_oku(tasima::AlAkisi& akis);
// Whether cerceve_oku's error is the frame's own fault (too long, or a body that does not decode)
// rather than the stream's end or the transport's.
bool bozuk_cerceve_mi(const ortak::Hata& h);

}  // namespace ekran
