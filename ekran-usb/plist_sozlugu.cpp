#include "ekran-usb/plist_sozlugu.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace ekran::usb {

void PlistSozlugu::Silici::operator()(void* dugum) const { plist_free(dugum); }

PlistSozlugu::PlistSozlugu() : kok_(plist_new_dict()) {}

PlistSozlugu::PlistSozlugu(const PlistSozlugu& o) : kok_(plist_copy(o.kok_.get())) {}

PlistSozlugu& PlistSozlugu::operator=(const PlistSozlugu& o) {
  if (this != &o) kok_.reset(plist_copy(o.kok_.get()));
  return *this;
}

namespace {

constexpr std::uint8_t BOS_VERI = 0x40;  // a binary object: data of no bytes

// Big-endian, `n` bytes from `p`, n <= 8.
std::uint64_t be_oku(const std::uint8_t* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Whether `bayt`, from `i` on, holds an integer object from 0 to 2^64 - 1: 1, 2 and 4 bytes are
// unsigned, 8 bytes signed, 16 bytes a signed 128-bit number (how 2^63 and above are written).
bool ikili_tamsayi_gecerli(std::span<const std::uint8_t> bayt, std::size_t i, std::size_t son) {
  const unsigned us = bayt[i] & 0x0F;
  if (us > 4) return false;
  const std::size_t n = std::size_t{1} << us;
  if (son - i - 1 < n) return false;
  const auto* v = bayt.data() + i + 1;
  if (n == 8) return v[0] < 0x80;
  if (n == 16) return be_oku(v, 8) == 0;
  return true;
}

// Every integer object of a binary list outside 0..2^64 - 1 becomes data of no bytes: libplist
// 2.2 keeps only the low 64 bits. False when the offset table cannot be walked.
bool ikili_tamsayilari_ayikla(std::string& ileti) {
  const std::span bayt(reinterpret_cast<std::uint8_t*>(ileti.data()), ileti.size());
  constexpr std::size_t BAS = 8, KUYRUK = 32;
  if (bayt.size() < BAS + KUYRUK) return false;
  const auto* k = bayt.data() + bayt.size() - KUYRUK;
  const std::size_t boy = k[6];
  const std::uint64_t adet = be_oku(k + 8, 8), tablo = be_oku(k + 24, 8);
  const std::size_t son = bayt.size() - KUYRUK;
  if (boy < 1 || boy > 8 || tablo < BAS || tablo > son || adet > (son - tablo) / boy) return false;
  for (std::uint64_t j = 0; j < adet; ++j) {
    const auto i = be_oku(bayt.data() + tablo + j * boy, boy);
    if (i < BAS || i >= tablo) return false;
    if ((bayt[i] & 0xF0) == 0x10 && !ikili_tamsayi_gecerli(bayt, i, tablo)) bayt[i] = BOS_VERI;
  }
  return true;
}

// What the service writes: decimal digits, no sign, no leading zero, at most 2^64 - 1. libplist
// 2.2 reads more (hex, octal, signs, spaces, trailing junk) and wraps what does not fit.
bool xml_tamsayi_gecerli(std::string_view s) {
  constexpr std::string_view EN_BUYUK = "18446744073709551615";
  if (s.empty() || s.size() > EN_BUYUK.size() || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return s.size() < EN_BUYUK.size() || s <= EN_BUYUK;
}

// Whether `kalan` begins with a start tag (or an empty element) named `ad`.
bool etiket_mi(std::string_view kalan, std::string_view ad) {
  if (!kalan.starts_with('<') || kalan.substr(1, ad.size()) != ad || kalan.size() <= ad.size() + 1) return false;
  return std::string_view("> \t\r\n/").find(kalan[ad.size() + 1]) != std::string_view::npos;
}

// Every `<integer>` of an XML list whose text is not such a number becomes `<data/>`, so no reader
// takes it for another number. Comments, CDATA, processing instructions and the document type are
// passed over as libplist passes over them. False for an integer element with attributes or with
// markup inside: where libplist would end it is not worth guessing.
bool xml_tamsayilari_ayikla(std::string& xml) {
  constexpr std::string_view AC = "<integer>", KAPA = "</integer>", BOS = "<integer/>", YERINE = "<data/>";
  auto atla = [&](std::size_t i, std::string_view son) {
    auto j = xml.find(son, i);
    return j == std::string::npos ? j : j + son.size();
  };
  // Built anew rather than replaced in place, so that many replacements stay linear.
  std::string cikti;
  std::size_t yazilan = 0;  // xml before this is in cikti
  for (std::size_t i = xml.find('<'); i != std::string::npos; i = xml.find('<', i)) {
    std::string_view kalan = std::string_view(xml).substr(i);
    if (kalan.starts_with("<!--")) {
      i = atla(i + 4, "-->");
    } else if (kalan.starts_with("<![CDATA[")) {
      i = atla(i + 9, "]]>");
    } else if (kalan.starts_with("<?")) {
      i = atla(i + 2, "?>");
    } else if (kalan.starts_with("<!")) {
      // A document type, with its internal subset if it has one.
      auto k = xml.find_first_of("[>", i);
      i = k != std::string::npos && xml[k] == '[' ? atla(k, "]") : k;
      if (i != std::string::npos) i = atla(i, ">");
    } else if (etiket_mi(kalan, "integer")) {
      std::size_t son = 0;
      bool gecerli = false;
      if (kalan.starts_with(BOS)) {
        son = i + BOS.size();
      } else {
        if (!kalan.starts_with(AC)) return false;
        auto metin_sonu = xml.find('<', i + AC.size());
        if (metin_sonu == std::string::npos || xml.compare(metin_sonu, KAPA.size(), KAPA) != 0) return false;
        son = metin_sonu + KAPA.size();
        gecerli = xml_tamsayi_gecerli(std::string_view(xml).substr(i + AC.size(), metin_sonu - i - AC.size()));
      }
      if (!gecerli) {
        cikti.append(xml, yazilan, i - yazilan);
        cikti += YERINE;
        yazilan = son;
      }
      i = son;
    } else {
      ++i;
    }
    if (i == std::string::npos) break;
  }
  if (yazilan > 0) {
    cikti.append(xml, yazilan);
    xml = std::move(cikti);
  }
  return true;
}

}  // namespace

std::expected<PlistSozlugu, PlistOkumaHatasi> PlistSozlugu::oku(std::span<const std::uint8_t> bayt) {
  if (bayt.empty() || bayt.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(PlistOkumaHatasi::Bozuk);
  // The integers are judged on the message's own bytes, before libplist loses what it cannot hold.
  std::string ileti(reinterpret_cast<const char*>(bayt.data()), bayt.size());
  // libplist 2.2 takes a list for binary by these first bytes.
  const bool okunur =
      ileti.starts_with("bplist00") ? ikili_tamsayilari_ayikla(ileti) : xml_tamsayilari_ayikla(ileti);
  if (!okunur) return std::unexpected(PlistOkumaHatasi::Bozuk);
  plist_t kok = nullptr;
  plist_from_memory(ileti.data(), static_cast<std::uint32_t>(ileti.size()), &kok);
  if (!kok) return std::unexpected(PlistOkumaHatasi::Bozuk);
  if (plist_get_node_type(kok) != PLIST_DICT) {
    plist_free(kok);
    return std::unexpected(PlistOkumaHatasi::SozlukDegil);
  }
  return PlistSozlugu(kok);
}

void PlistSozlugu::metin_koy(std::string_view anahtar, std::string_view deger) {
  plist_dict_set_item(kok_.get(), std::string(anahtar).c_str(), plist_new_string(std::string(deger).c_str()));
}

namespace {

// plist_new_uint of libplist 2.2 marks every value as signed, so its XML writer would print one
// above 2^63 - 1 as negative; a value read from XML text is marked unsigned and written as it is.
plist_t tamsayi_dugumu(std::uint64_t deger) {
  if (deger <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return plist_new_uint(deger);
  auto xml = "<plist version=\"1.0\"><integer>" + std::to_string(deger) + "</integer></plist>";
  plist_t d = nullptr;
  plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &d);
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
  if (!d || plist_get_node_type(d) != PLIST_UINT) return std::nullopt;
  std::uint64_t v = 0;
  plist_get_uint_val(d, &v);
  return v;
}

std::optional<PlistSozlugu> PlistSozlugu::sozluk(std::string_view anahtar) const {
  auto d = deger(anahtar);
  if (!d || plist_get_node_type(d) != PLIST_DICT) return std::nullopt;
  return PlistSozlugu(plist_copy(d));
}

std::vector<std::string> PlistSozlugu::anahtarlar() const {
  std::vector<std::string> sonuc;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(kok_.get(), &it);
  for (;;) {
    char* k = nullptr;
    plist_t v = nullptr;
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
  if (!x) return std::nullopt;
  std::string sonuc(x, n);
  plist_to_xml_free(x);
  return sonuc;
}

}  // namespace ekran::usb
