#pragma once
// One property-list dictionary as the usbmux messages carry it, through libplist: keys keep the
// order in which they were inserted, and the XML writer writes them in that order.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ekran::usb {

// The most a list that is read may hold, counted as libplist 2.2 builds it: a binary list's object
// is built anew for every reference to it. The service's messages nest three levels and hold tens
// of nodes; libplist recurses once per level, and builds a list of a few hundred bytes with
// references into billions of nodes.
inline constexpr std::size_t PLIST_EN_DERIN = 32;  // nodes from the root down to any node, both counted
inline constexpr std::size_t PLIST_EN_COK_DUGUM = 4096;  // nodes; a dictionary entry is two, key and value
// Bytes of the strings, keys and data of a binary list (a UTF-16 string counts three per unit, what
// its UTF-8 may take); an XML list builds at most its own size.
inline constexpr std::size_t PLIST_EN_COK_BAYT = 2 << 20;
// The work of decoding an XML list's entity references: libplist moves the rest of a text for each
// one it decodes, so a text costs its count of `&` times its length; summed over the texts. The
// service writes few or none.
inline constexpr std::size_t PLIST_EN_COK_VARLIK_ISI = 16 << 20;
// libplist's XML reader looks every new key up among the keys before it in its dictionary: one by
// one up to 250 entries, then in a hash table whose buckets a sender can choose (the hash is djb2).
// So a dictionary costs its entries squared times its keys' length. The service's longest key is 22
// bytes, and its dictionaries hold a few tens of entries at most. Both formats are held to these.
inline constexpr std::size_t PLIST_EN_UZUN_ANAHTAR = 128;  // bytes of one key
inline constexpr std::size_t PLIST_EN_COK_OGE = 128;       // entries of one dictionary

enum class PlistOkumaHatasi {
  Bozuk,        // not a property list (an empty input included), or beyond the bounds above
  SozlukDegil,  // a property list whose root is not a dictionary
};

class PlistSozlugu {
 public:
  PlistSozlugu();  // empty
  PlistSozlugu(PlistSozlugu&&) noexcept = default;
  PlistSozlugu& operator=(PlistSozlugu&&) noexcept = default;
  PlistSozlugu(const PlistSozlugu& o);
  PlistSozlugu& operator=(const PlistSozlugu& o);

  // An XML or binary property list. An integer outside 0..2^64 - 1, or in XML one not written in
  // plain decimal (no sign, no leading zero), is read as no integer. A list beyond the bounds
  // above is unreadable; so is one with a zero character in a string, or XML with markup that does
  // not end, an attribute other than `plist`'s version, a document type other than Apple's, or an
  // integer element with markup inside.
  static std::expected<PlistSozlugu, PlistOkumaHatasi> oku(std::span<const std::uint8_t> bayt);

  // A new key goes last; a key already present takes the new value.
  void metin_koy(std::string_view anahtar, std::string_view deger);
  void sayi_koy(std::string_view anahtar, std::uint64_t deger);

  // The value when the key holds one of that type, else none.
  std::optional<std::string> metin(std::string_view anahtar) const;
  std::optional<std::uint64_t> sayi(std::string_view anahtar) const;
  std::optional<PlistSozlugu> sozluk(std::string_view anahtar) const;

  std::vector<std::string> anahtarlar() const;

  // Apple's XML form: declaration, PLIST 1.0 document type, one tab per nesting level. None when
  // libplist writes nothing.
  std::optional<std::string> xml() const;

 private:
  struct Silici {
    void operator()(void* dugum) const;
  };
  explicit PlistSozlugu(void* kok) : kok_(kok) {}
  void* deger(std::string_view anahtar) const;

  std::unique_ptr<void, Silici> kok_;
};

}  // namespace ekran::usb
