#pragma once
// One property-list dictionary as the usbmux messages carry it, through libplist: keys keep the
// order in which they were inserted, and the XML writer writes them in that order.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ekran::usb {

enum class PlistOkumaHatasi {
  Bozuk,        // not a property list (an empty input included)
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
  // plain decimal (no sign, no leading zero), is read as no integer; an XML integer element with
  // attributes or with markup inside makes the whole list unreadable.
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
