/*
 * Builds property lists byte for byte for tests. The XML builder pastes keys and ready-made value
 * elements between Apple's preamble and closing tags. The one-dictionary binary builder takes its
 * values as hex and uses one-byte offsets and references. IkiliYazici keeps its objects in call
 * order, so each index is an object number. Its yaz lays them out, resolves objects placed inside
 * others, then writes the offset table and the 32-byte trailer.
 */
#include "ekran-usb/test/elle_plist.hpp"

#include <iterator>
#include <stdexcept>
#include <utility>

#include "ortak/onaltilik.hpp"

namespace ekran::usb::test {

namespace {

// Spaces are dropped before parsing, so "14 00" becomes "1400"; text that is not hex throws
// invalid_argument naming it.
std::vector<std::uint8_t> baytlar(std::string onaltilik) {
  std::erase(onaltilik, ' ');
  auto b = ortak::onaltilik_oku(onaltilik);
  if (!b) throw std::invalid_argument("onaltılık değil: " + onaltilik);
  return *b;
}

}  // namespace

// Keys and values go in unescaped, so any markup or entity in them reaches the reader as written.
std::string xml_sozluk(const ElleOgeler& ogeler) {
  std::string x = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
)";
  for (const auto& [ad, deger] : ogeler) x += "\t<key>" + ad + "</key>\n\t" + deger + "\n";
  return x + "</dict>\n</plist>\n";
}

std::vector<std::uint8_t> ikili_sozluk(const ElleOgeler& ogeler) {
  // Objects: the dictionary, its keys, its values; the dictionary refers to the others by index.
  const auto n = ogeler.size();
  // Below 15 entries the count fits the marker's low half, and every reference, up to 2n = 28,
  // fits one byte.
  if (n >= 15) throw std::invalid_argument("çok anahtar");
  std::vector<std::uint8_t> b{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::size_t> yerler{b.size()};
  b.push_back(static_cast<std::uint8_t>(0xD0 | n));
  // Keys are objects 1..n and values n+1..2n, in the order the loops below write them; for two
  // entries the dictionary is D2 01 02 03 04.
  for (std::size_t i = 1; i <= 2 * n; ++i) b.push_back(static_cast<std::uint8_t>(i));
  for (const auto& [ad, _] : ogeler) {
    yerler.push_back(b.size());
    auto d = baytlar(ikili_metin(ad));
    b.insert(b.end(), d.begin(), d.end());
  }
  for (const auto& [_, deger] : ogeler) {
    yerler.push_back(b.size());
    auto d = baytlar(deger);
    b.insert(b.end(), d.begin(), d.end());
  }
  const auto tablo = b.size();
  for (auto y : yerler) b.push_back(static_cast<std::uint8_t>(y));
  // The trailer: offset and reference sizes, object count, root object, offset table's place.
  std::uint8_t kuyruk[32] = {};
  kuyruk[6] = kuyruk[7] = 1;
  // The count, root and table fields are 8-byte big-endian numbers ending at bytes 15, 23 and 31.
  // The root stays 0, the dictionary.
  kuyruk[15] = static_cast<std::uint8_t>(yerler.size());
  kuyruk[31] = static_cast<std::uint8_t>(tablo);
  // Every object starts before the table, so a table offset that fits one byte means all offsets
  // do.
  if (tablo > 0xFF) throw std::invalid_argument("tek baytlık yerlere sığmıyor");
  b.insert(b.end(), std::begin(kuyruk), std::end(kuyruk));
  return b;
}

std::string ikili_metin(std::string_view s) {
  if (s.size() >= 15) throw std::invalid_argument("uzun metin");
  std::vector<std::uint8_t> b{static_cast<std::uint8_t>(0x50 | s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return ortak::onaltilik_yaz(b);
}

namespace {

// A marker with its count: in its low half below 15, otherwise in an integer object after it.
std::vector<std::uint8_t> bas(std::uint8_t tur, std::uint64_t n) {
  if (n < 15) return {static_cast<std::uint8_t>(tur | n)};
  std::vector<std::uint8_t> b{static_cast<std::uint8_t>(tur | 0x0F)};
  // us is the power of two of the count's width: bas(0x50, 300) gives 5F 11 01 2C.
  const unsigned us = n < 0x100 ? 0 : n < 0x10000 ? 1 : n < 0x100000000 ? 2 : 3;
  b.push_back(static_cast<std::uint8_t>(0x10 | us));
  for (int i = (1 << us) - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  return b;
}

// The fewest bytes that hold `v`, at least one.
std::size_t genislik(std::uint64_t v) {
  std::size_t n = 1;
  while (n < 8 && (v >> (8 * n)) != 0) ++n;
  return n;
}

void be_yaz(std::vector<std::uint8_t>& b, std::uint64_t v, std::size_t n) {
  // The most significant byte comes first; counting down with i-- > 0 keeps the unsigned index
  // from wrapping.
  for (std::size_t i = n; i-- > 0;) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::uint64_t IkiliYazici::ekle(Nesne n) {
  nesneler_.push_back(std::move(n));
  return nesneler_.size() - 1;
}

std::uint64_t IkiliYazici::metin(std::string_view s) {
  auto b = bas(0x50, s.size());
  b.insert(b.end(), s.begin(), s.end());
  return ekle({std::move(b), {}});
}

std::uint64_t IkiliYazici::metin16(std::u16string_view s) {
  auto b = bas(0x60, s.size());
  for (char16_t c : s) be_yaz(b, c, 2);
  return ekle({std::move(b), {}});
}

std::uint64_t IkiliYazici::tamsayi(std::uint8_t v) { return ekle({{0x10, v}, {}}); }

std::uint64_t IkiliYazici::dizi(std::vector<std::uint64_t> ogeler) {
  auto b = bas(0xA0, ogeler.size());
  return ekle({std::move(b), std::move(ogeler)});
}

std::uint64_t IkiliYazici::sozluk(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ogeler) {
  Nesne n{bas(0xD0, ogeler.size()), {}};
  for (const auto& [k, _] : ogeler) n.referanslar.push_back(k);
  for (const auto& [_, v] : ogeler) n.referanslar.push_back(v);
  return ekle(std::move(n));
}

std::uint64_t IkiliYazici::ic_nesne(std::uint64_t nesne, std::size_t kayma) {
  // It has no bytes of its own; only its offset-table entry, set in yaz, points into the other
  // object.
  return ekle({{}, {}, std::pair{nesne, kayma}});
}

std::vector<std::uint8_t> IkiliYazici::yaz(std::uint64_t kok) const {
  const std::size_t ref = genislik(nesneler_.empty() ? 0 : nesneler_.size() - 1);
  std::vector<std::uint8_t> b{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::uint64_t> yerler;
  yerler.reserve(nesneler_.size());
  for (const auto& n : nesneler_) {
    yerler.push_back(b.size());
    b.insert(b.end(), n.bas.begin(), n.bas.end());
    for (auto r : n.referanslar) be_yaz(b, r, ref);
  }
  for (std::size_t i = 0; i < nesneler_.size(); ++i)
    if (const auto& ic = nesneler_[i].icinde) yerler[i] = yerler.at(ic->first) + ic->second;
  const std::uint64_t tablo = b.size();
  // The table starts after every object, so a width that holds its own offset holds every object's
  // offset.
  const std::size_t yer = genislik(tablo);
  for (auto y : yerler) be_yaz(b, y, yer);
  // The trailer: six unused bytes, offset and reference sizes, object count, root, table's place.
  for (int i = 0; i < 6; ++i) b.push_back(0);
  b.push_back(static_cast<std::uint8_t>(yer));
  b.push_back(static_cast<std::uint8_t>(ref));
  be_yaz(b, nesneler_.size(), 8);
  be_yaz(b, kok, 8);
  be_yaz(b, tablo, 8);
  return b;
}

}  // namespace ekran::usb::test
