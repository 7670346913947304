#pragma once
// Messages at and beyond the plist reader's bounds (plist_sozlugu.hpp), written by hand: a
// dictionary with one extra value, built in either format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ekran::usb::test {

// The dictionary around the extra value. "Attached": MessageType, DeviceID `cihaz`, Properties
// with ConnectionType "USB", then the extra value under `anahtar`; with `anahtar` "Properties" the
// extra value takes Properties' place. "Result": MessageType, Number 0, then the extra value.
struct Ileti {
  std::string tur = "Attached";
  std::uint64_t cihaz = 1;
  std::string anahtar = "Ek";
};

// Beside its extra value, Ileti{} holds these: the dictionary, MessageType, DeviceID, Properties
// and ConnectionType as keys with their values, and the key Ek; in binary, the bytes of the
// strings MessageType, Attached, DeviceID, Properties, ConnectionType, USB and Ek.
inline constexpr std::size_t EK_DISINDA_DUGUM = 10;
inline constexpr std::size_t EK_DISINDA_BAYT = 56;

// `dizi` arrays, each the one element of the one before, the innermost empty.
std::vector<std::uint8_t> ikili_derin(const Ileti& i, std::size_t dizi);
std::string xml_derin(const Ileti& i, std::size_t dizi);

// `dizi` arrays, each holding `referans` references to the next, the last empty: libplist builds
// the next one anew for every reference.
std::vector<std::uint8_t> ikili_zincir(const Ileti& i, std::size_t dizi, std::size_t referans);

// One array holding one reference, the byte 0x15, to an empty array; and an object whose offset is
// that byte, an integer of 32 bytes, which counts as none and becomes data of no bytes, 0x40: the
// reference then names the first of `dizi` arrays, each the one element of the one before.
std::vector<std::uint8_t> ikili_ortusen(const Ileti& i, std::size_t dizi);

// One array holding `referans` references to one string of `boy` letters.
std::vector<std::uint8_t> ikili_paylasilan(const Ileti& i, std::size_t referans, std::size_t boy);
// One array of `oge` elements `<true/>`.
std::string xml_genis(const Ileti& i, std::size_t oge);
// One string of `varlik` times `varlik_metni` (an entity reference), then `dolgu` letters.
std::string xml_varlikli(const Ileti& i, std::size_t varlik, std::size_t dolgu = 0,
                         const std::string& varlik_metni = "&amp;");

// `oge` keys of `boy` bytes (at least 4) that differ only in their last four characters, letters
// and digits. With `cakisan`, all of them fall in one bucket of the hash table in which libplist
// 2.2 looks a dictionary's keys up: its hash (djb2) alike in the low 12 bits.
std::vector<std::string> anahtarlar(std::size_t oge, std::size_t boy, bool cakisan = false);
// One array holding `sozluk` dictionaries, each of `oge` such keys: in XML each with the value
// `<true/>`; in binary one dictionary, referred to `sozluk` times, whose values are one integer.
std::string xml_sozluklu(const Ileti& i, std::size_t sozluk, std::size_t oge, std::size_t boy, bool cakisan = false);
std::vector<std::uint8_t> ikili_sozluklu(const Ileti& i, std::size_t sozluk, std::size_t oge, std::size_t boy);

// The message with no extra value and its MessageType in UTF-16, with a zero unit after its last
// letter when `sifirli`.
std::vector<std::uint8_t> ikili_utf16_turlu(const Ileti& i, bool sifirli);

}  // namespace ekran::usb::test
