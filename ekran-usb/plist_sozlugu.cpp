/*
 * Wraps a libplist dictionary as a value type: the root node is held by a smart pointer whose
 * deleter calls plist_free, and copies duplicate the whole tree. Reading bounds the size to
 * libplist's 32-bit length and runs plist_denetle on a private copy, which may rewrite integers.
 * It then parses that copy and accepts only a dictionary root. Setters and getters work by key and
 * check the node type before reading, and strings libplist hands out are copied and then released
 * with free.
 */
#include "ekran-usb/plist_sozlugu.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "ekran-usb/plist_denetimi.hpp"

namespace ekran::usb {

void PlistSozlugu::Silici::operator()(void* dugum) const { plist_free(dugum); }

PlistSozlugu::PlistSozlugu() : kok_(plist_new_dict()) {}

PlistSozlugu::PlistSozlugu(const PlistSozlugu& o) : kok_(plist_copy(o.kok_.get())) {}

PlistSozlugu& PlistSozlugu::operator=(const PlistSozlugu& o) {
  // Skips a needless deep copy when an object is assigned to itself.
  if (this != &o) kok_.reset(plist_copy(o.kok_.get()));
  return *this;
}

std::expected<PlistSozlugu, PlistOkumaHatasi> PlistSozlugu::oku(std::span<const std::uint8_t> bayt) {
  // Empty input and input over 2^32 - 1 bytes are both Bozuk, since plist_from_memory takes a
  // 32-bit length.
  if (bayt.empty() || bayt.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(PlistOkumaHatasi::Bozuk);
  // Judged on the message's own bytes, before libplist loses what it cannot hold or builds more
  // than the bounds.
  std::string ileti(reinterpret_cast<const char*>(bayt.data()), bayt.size());
  if (!plist_denetle(ileti)) return std::unexpected(PlistOkumaHatasi::Bozuk);
  plist_t kok = nullptr;
  // A failed parse leaves kok null, which the next line checks.
  plist_from_memory(ileti.data(), static_cast<std::uint32_t>(ileti.size()), &kok);
  if (!kok) return std::unexpected(PlistOkumaHatasi::Bozuk);
  if (plist_get_node_type(kok) != PLIST_DICT) {
    plist_free(kok);
    return std::unexpected(PlistOkumaHatasi::SozlukDegil);
  }
  return PlistSozlugu(kok);
}

void PlistSozlugu::metin_koy(std::string_view anahtar, std::string_view deger) {
  // Temporary strings give the C calls terminated text, since a string_view need not end in a
  // zero.
  plist_dict_set_item(kok_.get(), std::string(anahtar).c_str(), plist_new_string(std::string(deger).c_str()));
}

namespace {

// plist_new_uint of libplist 2.2 marks every value as signed, so its XML writer would print one
// above 2^63 - 1 as negative; a value read from XML text is marked unsigned and written as it is.
plist_t tamsayi_dugumu(std::uint64_t deger) {
  // Values up to 2^63 - 1 use plist_new_uint directly; larger ones, such as 2^64 - 1, go through
  // XML text "<integer>18446744073709551615</integer>" so the node is marked unsigned.
  if (deger <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return plist_new_uint(deger);
  auto xml = "<plist version=\"1.0\"><integer>" + std::to_string(deger) + "</integer></plist>";
  plist_t d = nullptr;
  plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &d);
  // If that parse fails, it falls back to plist_new_uint.
  return d ? d : plist_new_uint(deger);
}

}  // namespace

void PlistSozlugu::sayi_koy(std::string_view anahtar, std::uint64_t deger) {
  plist_dict_set_item(kok_.get(), std::string(anahtar).c_str(), tamsayi_dugumu(deger));
}

void* PlistSozlugu::deger(std::string_view anahtar) const {
  return plist_dict_get_item(kok_.get(), std::string(anahtar).c_str());
}

std::optional<std::string> PlistSozlugu::metin(std::string_view anahtar) const {
  auto d = deger(anahtar);
  if (!d || plist_get_node_type(d) != PLIST_STRING) return std::nullopt;
  char* s = nullptr;
  plist_get_string_val(d, &s);
  if (!s) return std::nullopt;
  std::string sonuc(s);
  std::free(s);  // libplist 2.2 hands out malloc'd strings and iterators, with no free of its own
  return sonuc;
}

std::optional<std::uint64_t> PlistSozlugu::sayi(std::string_view anahtar) const {
  auto d = deger(anahtar);
  // Only PLIST_UINT nodes count; a key holding another type gives nullopt, just as a missing key
  // does.
  if (!d || plist_get_node_type(d) != PLIST_UINT) return std::nullopt;
  std::uint64_t v = 0;
  plist_get_uint_val(d, &v);
  return v;
}

std::optional<PlistSozlugu> PlistSozlugu::sozluk(std::string_view anahtar) const {
  auto d = deger(anahtar);
  if (!d || plist_get_node_type(d) != PLIST_DICT) return std::nullopt;
  // Returns a copy, so the result owns its node apart from this dictionary.
  return PlistSozlugu(plist_copy(d));
}

std::vector<std::string> PlistSozlugu::anahtarlar() const {
  std::vector<std::string> sonuc;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(kok_.get(), &it);
  for (;;) {
    char* k = nullptr;
    plist_t v = nullptr;
    // The loop ends when no key comes back; each key and then the iterator are released with free.
    plist_dict_next_item(kok_.get(), it, &k, &v);
    if (!k) break;
    sonuc.emplace_back(k);
    std::free(k);
  }
  std::free(it);
  return sonuc;
}

std::optional<std::string> PlistSozlugu::xml() const {
  char* x = nullptr;
  std::uint32_t n = 0;
  plist_to_xml(kok_.get(), &x, &n);
  // Gives nullopt when libplist produces no text.
  if (!x) return std::nullopt;
  std::string sonuc(x, n);
  plist_to_xml_free(x);
  return sonuc;
}

}  // namespace ekran::usb
