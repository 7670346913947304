#include "ekran-usb/test/elle_plist.hpp"

#include <iterator>
#include <stdexcept>

#include "ortak/onaltilik.hpp"

namespace ekran::usb::test {

namespace {

std::vector<std::uint8_t> baytlar(std::string onaltilik) {
  std::erase(onaltilik, ' ');
  auto b = ortak::onaltilik_oku(onaltilik);
  if (!b) throw std::invalid_argument("onaltılık değil: " + onaltilik);
  return *b;
}

}  // namespace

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
  if (n >= 15) throw std::invalid_argument("çok anahtar");
  std::vector<std::uint8_t> b{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::size_t> yerler{b.size()};
  b.push_back(static_cast<std::uint8_t>(0xD0 | n));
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
  kuyruk[15] = static_cast<std::uint8_t>(yerler.size());
  kuyruk[31] = static_cast<std::uint8_t>(tablo);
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

}  // namespace ekran::usb::test
