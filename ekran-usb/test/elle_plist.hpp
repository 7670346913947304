#pragma once
// Property-list dictionaries written by hand, byte for byte, for what no plist library writes
// (integers beyond 64 bits, odd forms): each value is given as the message carries it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ekran::usb::test {

using ElleOgeler = std::vector<std::pair<std::string, std::string>>;

// XML with Apple's declaration and document type; each value is its whole element as written
// ("<integer>-1</integer>", "<dict>…</dict>").
std::string xml_sozluk(const ElleOgeler& ogeler);

// Binary; each value is one object in hex, spaces allowed ("14 0000000000000001 0000000000000000").
// Offsets and references are one byte, so the whole list stays under 256 bytes.
std::vector<std::uint8_t> ikili_sozluk(const ElleOgeler& ogeler);

// A binary ASCII string object of fewer than 15 characters, in hex.
std::string ikili_metin(std::string_view s);

// A binary list of any size, object by object. Each call adds one object and returns its index;
// references name objects by index, also ones added later. Offsets and references are written as
// wide as the list needs (1 to 8 bytes).
class IkiliYazici {
 public:
  std::uint64_t metin(std::string_view s);  // ASCII
  std::uint64_t metin16(std::u16string_view s);  // UTF-16
  std::uint64_t tamsayi(std::uint8_t v);
  std::uint64_t dizi(std::vector<std::uint64_t> ogeler);
  std::uint64_t sozluk(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ogeler);  // key, value
  // An object that starts `kayma` bytes into the object `nesne`: an offset into its bytes.
  std::uint64_t ic_nesne(std::uint64_t nesne, std::size_t kayma);
  // The list with `kok` as its root object.
  std::vector<std::uint8_t> yaz(std::uint64_t kok) const;

 private:
  struct Nesne {
    std::vector<std::uint8_t> bas;           // marker, count, content
    std::vector<std::uint64_t> referanslar;  // written after `bas`
    std::optional<std::pair<std::uint64_t, std::size_t>> icinde;  // no bytes: an offset into another
  };
  std::uint64_t ekle(Nesne n);
  std::vector<Nesne> nesneler_;
};

}  // namespace ekran::usb::test
