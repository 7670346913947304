/*
 * Builds plist messages that sit at or beyond a reader's limits, in binary through IkiliYazici or
 * as XML text. ikili_ileti and xml_ileti lay out the common dictionary. Each public builder
 * supplies only the extra value: the binary ones as a lambda that adds objects to the same writer
 * and returns the index of the value's root, and the XML ones as a text fragment. The binary
 * builders lean on shared references, one object named many times, so that a small file expands
 * when read. anahtarlar makes keys of one length and can pick them so their hashes fall into one
 * bucket.
 */
#include "ekran-usb/test/sinir_listeleri.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "ekran-usb/test/elle_plist.hpp"

namespace ekran::usb::test {

namespace {

// The dictionary of `i` in binary, with the extra value that `ek` adds (none when it is empty) and
// MessageType in `utf16` when it is given.
std::vector<std::uint8_t> ikili_ileti(const Ileti& i, const std::function<std::uint64_t(IkiliYazici&)>& ek,
                                      const std::u16string* utf16 = nullptr) {
  // Objects get their indices in the order they are created. The key string for the extra value is
  // made before ek runs, so the lambda's objects come after it.
  IkiliYazici y;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ogeler{
      {y.metin("MessageType"), utf16 ? y.metin16(*utf16) : y.metin(i.tur)}};
  if (i.tur == "Result") {
    ogeler.emplace_back(y.metin("Number"), y.tamsayi(0));
  } else {
    // Only the low byte of cihaz goes into binary, so 300 is written as 44; the XML form writes
    // the full number.
    ogeler.emplace_back(y.metin("DeviceID"), y.tamsayi(static_cast<std::uint8_t>(i.cihaz)));
    if (i.anahtar != "Properties") {
      auto ozellikler = y.sozluk({{y.metin("ConnectionType"), y.metin("USB")}});
      ogeler.emplace_back(y.metin("Properties"), ozellikler);
    }
  }
  // An empty std::function, as in ikili_utf16_turlu, leaves the extra key out altogether.
  if (ek) {
    auto anahtar = y.metin(i.anahtar);
    ogeler.emplace_back(anahtar, ek(y));
  }
  return y.yaz(y.sozluk(ogeler));
}

// tur, anahtar and ek are pasted in without escaping, so markup or entities in them reach the
// reader as written.
std::string xml_ileti(const Ileti& i, const std::string& ek) {
  std::string x = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict><key>MessageType</key><string>)" + i.tur + "</string>";
  if (i.tur == "Result") {
    x += "<key>Number</key><integer>0</integer>";
  } else {
    x += "<key>DeviceID</key><integer>" + std::to_string(i.cihaz) + "</integer>";
    if (i.anahtar != "Properties")
      x += "<key>Properties</key><dict><key>ConnectionType</key><string>USB</string></dict>";
  }
  return x + "<key>" + i.anahtar + "</key>" + ek + "</dict>\n</plist>\n";
}

}  // namespace

// dizi 3 gives [[[]]], and the outermost array is returned. dizi 0 still makes one empty array,
// while xml_derin with 0 adds no value at all.
std::vector<std::uint8_t> ikili_derin(const Ileti& i, std::size_t dizi) {
  return ikili_ileti(i, [&](IkiliYazici& y) {
    // Innermost first: each array refers to the one added before it.
    auto d = y.dizi({});
    for (std::size_t k = 1; k < dizi; ++k) d = y.dizi({d});
    return d;
  });
}

std::string xml_derin(const Ileti& i, std::size_t dizi) {
  std::string ek;
  // Each level adds 7 bytes for "<array>" and 8 for "</array>", which is 15.
  ek.reserve(dizi * 15);
  for (std::size_t k = 0; k < dizi; ++k) ek += "<array>";
  for (std::size_t k = 0; k < dizi; ++k) ek += "</array>";
  return xml_ileti(i, ek);
}

std::vector<std::uint8_t> ikili_zincir(const Ileti& i, std::size_t dizi, std::size_t referans) {
  return ikili_ileti(i, [&](IkiliYazici& y) {
    auto d = y.dizi({});
    // With dizi 3 and referans 2, the top array names the middle one twice and the middle one
    // names the empty one twice. Expanding it builds 2 × 2 = 4 empty arrays; in general
    // referans^(dizi−1).
    for (std::size_t k = 1; k < dizi; ++k) d = y.dizi(std::vector<std::uint64_t>(referans, d));
    return d;
  });
}

std::vector<std::uint8_t> ikili_ortusen(const Ileti& i, std::size_t dizi) {
  return ikili_ileti(i, [&](IkiliYazici& y) {
    constexpr std::uint64_t ONCE = 0x15, SONRA = 0x40;  // the reference before and after
    // Adds empty strings until the last one's index is kadar − 1, so the next object gets index
    // kadar. At least one string is always added, and the checks below throw logic_error if the
    // objects made before already reach these indices.
    auto doldur = [&](std::uint64_t kadar) {
      while (y.metin("") + 1 < kadar) {
      }
    };
    doldur(ONCE);
    if (y.dizi({}) != ONCE) throw std::logic_error("yer tutmadı");
    doldur(SONRA);
    // Each array refers to the index one past its own, which is the array added next. With dizi 3:
    // 0x40 holds 0x41, 0x41 holds 0x42, and 0x42 is the empty one added after the loop.
    for (std::size_t k = 1; k < dizi; ++k)
      if (y.dizi({SONRA + k}) != SONRA + k - 1) throw std::logic_error("yer tutmadı");
    y.dizi({});
    auto d = y.dizi({ONCE});
    y.ic_nesne(d, 1);
    return d;
  });
}

std::vector<std::uint8_t> ikili_paylasilan(const Ileti& i, std::size_t referans, std::size_t boy) {
  return ikili_ileti(i, [&](IkiliYazici& y) {
    // One string of boy letters is stored once, and referans references to it read back as
    // referans × boy letters: 1000 × 1000 gives 1,000,000.
    auto m = y.metin(std::string(boy, 'x'));
    return y.dizi(std::vector<std::uint64_t>(referans, m));
  });
}

std::string xml_genis(const Ileti& i, std::size_t oge) {
  std::string ek = "<array>";
  // Each element adds 7 bytes, so oge elements take 7 × oge bytes inside the array.
  for (std::size_t k = 0; k < oge; ++k) ek += "<true/>";
  return xml_ileti(i, ek + "</array>");
}

std::string xml_varlikli(const Ileti& i, std::size_t varlik, std::size_t dolgu, const std::string& varlik_metni) {
  std::string ek = "<string>";
  // The 20 bytes cover "<string>" and "</string>", 17 in all. varlik 3 with "&amp;" stores 15
  // bytes that a reader decodes to 3 characters.
  ek.reserve(varlik * varlik_metni.size() + dolgu + 20);
  for (std::size_t k = 0; k < varlik; ++k) ek += varlik_metni;
  ek.append(dolgu, 'a');
  return xml_ileti(i, ek + "</string>");
}

std::vector<std::string> anahtarlar(std::size_t oge, std::size_t boy, bool cakisan) {
  constexpr std::string_view HARF = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::size_t DEGISEN = 4;
  if (boy < DEGISEN) throw std::invalid_argument("kısa anahtar");
  // libplist 2.2's key hash, from `h` on; its table of 4096 buckets takes the low 12 bits.
  auto ozet = [](std::uint32_t h, std::string_view s) {
    // djb2 goes character by character, so continuing from onek_ozeti gives the same hash as
    // hashing onek + son whole.
    for (char c : s) h = h * 33 + static_cast<std::uint32_t>(c);
    return h;
  };
  const std::string onek(boy - DEGISEN, 'k');
  const std::uint32_t onek_ozeti = ozet(5381, onek);
  std::vector<std::string> v;
  std::string son(DEGISEN, ' ');
  std::optional<std::uint32_t> ilk_kova;
  // n is written in base 62 into son, least significant digit first: 0 gives "aaaa", 1 "baaa", 62
  // "abaa". After 62^4 candidates x stays nonzero and the loop throws.
  for (std::size_t n = 0; v.size() < oge; ++n) {
    auto x = n;
    for (auto& c : son) {
      c = HARF[x % HARF.size()];
      x /= HARF.size();
    }
    if (x > 0) throw std::logic_error("anahtar kalmadı");
    if (cakisan) {
      const auto kova = ozet(onek_ozeti, son) & 0xFFF;
      if (!ilk_kova) ilk_kova = kova;
      // Keeps only candidates in the first kept key's bucket, which is roughly one in 4096.
      if (kova != *ilk_kova) continue;
    }
    v.push_back(onek + son);
  }
  return v;
}

std::string xml_sozluklu(const Ileti& i, std::size_t sozluk, std::size_t oge, std::size_t boy, bool cakisan) {
  std::string s = "<dict>";
  // The dictionary is written once and repeated sozluk times, so every copy has the same keys.
  for (const auto& a : anahtarlar(oge, boy, cakisan)) s += "<key>" + a + "</key><true/>";
  s += "</dict>";
  std::string ek = "<array>";
  ek.reserve(sozluk * s.size() + 20);
  for (std::size_t k = 0; k < sozluk; ++k) ek += s;
  return xml_ileti(i, ek + "</array>");
}

std::vector<std::uint8_t> ikili_sozluklu(const Ileti& i, std::size_t sozluk, std::size_t oge, std::size_t boy) {
  return ikili_ileti(i, [&](IkiliYazici& y) {
    // All values refer to this one integer, and the dictionary object is referred to sozluk times.
    // Colliding keys are not offered here.
    const auto deger = y.tamsayi(1);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ogeler;
    for (const auto& a : anahtarlar(oge, boy)) ogeler.emplace_back(y.metin(a), deger);
    return y.dizi(std::vector<std::uint64_t>(sozluk, y.sozluk(ogeler)));
  });
}

std::vector<std::uint8_t> ikili_utf16_turlu(const Ileti& i, bool sifirli) {
  // Each byte of tur becomes one UTF-16 unit, which gives the same letters only for ASCII text.
  std::u16string tur(i.tur.begin(), i.tur.end());
  if (sifirli) tur += u'\0';
  return ikili_ileti(i, nullptr, &tur);
}

}  // namespace ekran::usb::test
