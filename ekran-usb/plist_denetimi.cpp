#include "ekran-usb/plist_denetimi.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ekran-usb/plist_sozlugu.hpp"

namespace ekran::usb {

namespace {

// Big-endian, `n` bytes from `p`, n <= 8.
std::uint64_t be_oku(const std::uint8_t* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// A binary list whose trailer has been checked: the root and every offset lie inside it.
struct IkiliListe {
  std::span<std::uint8_t> bayt;
  std::size_t yer_boyu = 0;       // bytes of one offset
  std::size_t referans_boyu = 0;  // bytes of one reference
  std::uint64_t adet = 0;         // objects
  std::uint64_t kok = 0;          // the root object
  std::size_t tablo = 0;          // where the offset table starts: every object lies before it

  std::size_t yer(std::uint64_t nesne) const {
    return static_cast<std::size_t>(be_oku(bayt.data() + tablo + nesne * yer_boyu, yer_boyu));
  }
};

std::optional<IkiliListe> ikili_liste(std::span<std::uint8_t> bayt) {
  constexpr std::size_t BAS = 8, KUYRUK = 32;
  if (bayt.size() < BAS + KUYRUK) return std::nullopt;
  const auto* k = bayt.data() + bayt.size() - KUYRUK;
  IkiliListe l{bayt, k[6], k[7], be_oku(k + 8, 8), be_oku(k + 16, 8), 0};
  const std::uint64_t tablo = be_oku(k + 24, 8);
  const std::size_t son = bayt.size() - KUYRUK;
  if (l.yer_boyu < 1 || l.yer_boyu > 8 || l.referans_boyu < 1 || l.referans_boyu > 8 || tablo < BAS ||
      tablo > son || l.adet > (son - tablo) / l.yer_boyu || l.kok >= l.adet)
    return std::nullopt;
  l.tablo = static_cast<std::size_t>(tablo);
  for (std::uint64_t j = 0; j < l.adet; ++j) {
    const auto i = l.yer(j);
    if (i < BAS || i >= l.tablo) return std::nullopt;
  }
  return l;
}

// An object's kind (the marker's high half), its count, and where what follows the count starts.
struct Nesne {
  unsigned tur;
  std::uint64_t sayi;
  std::size_t icerik;
};

std::optional<Nesne> nesne_oku(const IkiliListe& l, std::uint64_t j) {
  const std::size_t i = l.yer(j);
  const unsigned tur = l.bayt[i] >> 4;
  std::uint64_t sayi = l.bayt[i] & 0x0F;
  std::size_t p = i + 1;
  // Data, strings, arrays, sets and dictionaries of 15 or more take their count from an integer
  // object after the marker.
  const bool uzun_sayili = tur == 0x4 || tur == 0x5 || tur == 0x6 || tur == 0xA || tur == 0xC || tur == 0xD;
  if (uzun_sayili && sayi == 0x0F) {
    if (p >= l.tablo || (l.bayt[p] & 0xF0) != 0x10 || (l.bayt[p] & 0x0F) > 3) return std::nullopt;
    const std::size_t n = std::size_t{1} << (l.bayt[p] & 0x0F);
    if (l.tablo - p - 1 < n) return std::nullopt;
    sayi = be_oku(l.bayt.data() + p + 1, n);
    p += 1 + n;
  }
  return Nesne{tur, sayi, p};
}

// Whether a UTF-16 string lies inside the list and holds no zero unit: libplist 2.2 would keep the
// string's length beside a C string cut short at the zero, and its getters assert that the two
// agree, which ends the process.
bool sifirsiz_utf16(const IkiliListe& l, const Nesne& n) {
  if (n.sayi > (l.tablo - n.icerik) / 2) return false;
  for (std::size_t i = n.icerik; i < n.icerik + 2 * n.sayi; i += 2)
    if (l.bayt[i] == 0 && l.bayt[i + 1] == 0) return false;
  return true;
}

// Whether a string that names a dictionary's entry stays within PLIST_EN_UZUN_ANAHTAR bytes as
// libplist builds it: ASCII one byte each, UTF-16 up to three per unit. libplist takes no other
// kind for a key.
bool anahtar_kisa(const Nesne& n) {
  if (n.tur == 0x5) return n.sayi <= PLIST_EN_UZUN_ANAHTAR;
  if (n.tur == 0x6) return n.sayi <= PLIST_EN_UZUN_ANAHTAR / 3;
  return true;
}

// Follows the references from the root as libplist does, which builds an object anew for every
// reference to it: false at the first bound passed, or at a reference that leads nowhere. So at
// most PLIST_EN_COK_DUGUM objects are looked at, however many the references, and the way down is
// a stack of at most PLIST_EN_DERIN containers, not a recursion.
bool ikili_sinirlar_icinde(const IkiliListe& l) {
  struct Kap {
    std::size_t referans;  // where its next reference is
    std::uint64_t kalan;   // references not followed yet
    std::uint64_t anahtar;  // of those, the keys: a dictionary's come first
  };
  std::vector<Kap> yol;  // the containers above the object in hand
  yol.reserve(PLIST_EN_DERIN);
  std::size_t dugum = 0;
  std::uint64_t bayt = 0;
  auto bayt_ekle = [&](std::uint64_t n) {
    if (n > PLIST_EN_COK_BAYT - bayt) return false;
    bayt += n;
    return true;
  };
  auto ziyaret = [&](std::uint64_t j, bool anahtar) {
    if (j >= l.adet || ++dugum > PLIST_EN_COK_DUGUM || yol.size() + 1 > PLIST_EN_DERIN) return false;
    const auto n = nesne_oku(l, j);
    if (!n || (anahtar && !anahtar_kisa(*n))) return false;
    switch (n->tur) {
      case 0xA:  // array
      case 0xC:  // set
      case 0xD: {  // dictionary: its keys' references, then its values'
        const bool sozluk = n->tur == 0xD;
        const std::uint64_t kat = sozluk ? 2 : 1;
        if (n->sayi > (l.tablo - n->icerik) / l.referans_boyu / kat) return false;
        if (sozluk && n->sayi > PLIST_EN_COK_OGE) return false;
        if (n->sayi > 0) yol.push_back({n->icerik, n->sayi * kat, sozluk ? n->sayi : 0});
        return true;
      }
      case 0x4:  // data
      case 0x5:  // ASCII string
        return bayt_ekle(n->sayi);
      case 0x6:  // UTF-16 string: up to three bytes of UTF-8 for each unit
        return n->sayi <= PLIST_EN_COK_BAYT / 3 && bayt_ekle(n->sayi * 3) && sifirsiz_utf16(l, *n);
      default:
        return true;
    }
  };
  if (!ziyaret(l.kok, false)) return false;
  while (!yol.empty()) {
    auto& ust = yol.back();
    if (ust.kalan == 0) {
      yol.pop_back();
      continue;
    }
    const auto j = be_oku(l.bayt.data() + ust.referans, l.referans_boyu);
    ust.referans += l.referans_boyu;
    --ust.kalan;
    const bool anahtar = ust.anahtar > 0;
    if (anahtar) --ust.anahtar;
    if (!ziyaret(j, anahtar)) return false;
  }
  return true;
}

constexpr std::uint8_t BOS_VERI = 0x40;  // a binary object: data of no bytes

// Whether the integer object at `i` holds 0..2^64 - 1: 1, 2 and 4 bytes are unsigned, 8 bytes
// signed, 16 bytes a signed 128-bit number (how 2^63 and above are written).
bool ikili_tamsayi_gecerli(const IkiliListe& l, std::size_t i) {
  const unsigned us = l.bayt[i] & 0x0F;
  if (us > 4) return false;
  const std::size_t n = std::size_t{1} << us;
  if (l.tablo - i - 1 < n) return false;
  const auto* v = l.bayt.data() + i + 1;
  if (n == 8) return v[0] < 0x80;
  if (n == 16) return be_oku(v, 8) == 0;
  return true;
}

// libplist 2.2 keeps only the low 64 bits of an integer: one outside 0..2^64 - 1 becomes data.
void ikili_tamsayilari_ayikla(IkiliListe& l) {
  for (std::uint64_t j = 0; j < l.adet; ++j) {
    const auto i = l.yer(j);
    if ((l.bayt[i] & 0xF0) == 0x10 && !ikili_tamsayi_gecerli(l, i)) l.bayt[i] = BOS_VERI;
  }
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

constexpr std::string_view BELGE_TURU =
    R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)";

bool bosluk_mu(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view kirp(std::string_view s) {
  while (!s.empty() && bosluk_mu(s.front())) s.remove_prefix(1);
  while (!s.empty() && bosluk_mu(s.back())) s.remove_suffix(1);
  return s;
}

// The element name at the start of `s`: letters only, as every element of a property list.
std::string_view ad_oku(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && ((s[n] >= 'a' && s[n] <= 'z') || (s[n] >= 'A' && s[n] <= 'Z'))) ++n;
  return s.substr(0, n);
}

// What follows a start tag's name: nothing, or on `plist` its version in double quotes. libplist
// skips double-quoted text in a tag (single quotes not), and no service writes another attribute:
// one would only move where the tag ends.
bool ozellikler_gecerli(std::string_view ad, std::string_view kalan) {
  kalan = kirp(kalan);
  if (kalan.empty()) return true;
  if (ad != "plist" || !kalan.starts_with("version")) return false;
  kalan = kirp(kalan.substr(7));
  if (!kalan.starts_with('=')) return false;
  kalan = kirp(kalan.substr(1));
  if (kalan.size() < 2 || kalan.front() != '"' || kalan.back() != '"') return false;
  return kalan.substr(1, kalan.size() - 2).find_first_of("\"<>") == std::string_view::npos;
}

// Every `<integer>` whose text is not such a number becomes `<data/>`. Elements are counted as
// libplist builds them (the outermost `plist` builds none). Refused, where libplist's reading would
// differ from ours: markup that does not end (libplist takes the end of the text for its end), a
// processing instruction without a name or whose double quotes run past its first `?>`, a document
// type other than Apple's, other markup declarations, attributes (but `plist`'s version), an end
// tag that does not close the open element, an integer element with markup inside, and a zero byte
// anywhere. Refused too, for what reading it would cost: texts whose entity references pass
// PLIST_EN_COK_VARLIK_ISI, a key longer than PLIST_EN_UZUN_ANAHTAR bytes as written (its text
// decodes to no more), and a dictionary with more than twice PLIST_EN_COK_OGE elements inside it
// (each entry is a key element and a value).
bool xml_denetle(std::string& xml) {
  constexpr std::string_view KAPA = "</integer>", YERINE = "<data/>";
  const std::string_view x(xml);
  auto ara = [&](std::size_t i, std::string_view son) {
    auto j = x.find(son, i);
    return j == std::string_view::npos ? j : j + son.size();
  };
  // No XML holds a zero byte; libplist 2.2 would keep it inside a string's length and assert on
  // reading the string that its C length agrees.
  if (x.find('\0') != std::string_view::npos) return false;
  struct Acik {
    std::string_view ad;
    std::size_t icerik;    // where its content starts
    std::size_t cocuk = 0;  // elements directly inside it so far
  };
  std::vector<Acik> acik;  // the open elements, outermost first
  std::size_t dugum = 0;
  std::uint64_t varlik_isi = 0;
  // The text from `bas` to `son` between two pieces of markup: libplist decodes each such piece of
  // a string or key on its own, moving the rest of it for every entity.
  auto metin_tart = [&](std::size_t bas, std::size_t son) {
    const auto parca = x.substr(bas, son - bas);
    varlik_isi += static_cast<std::uint64_t>(std::count(parca.begin(), parca.end(), '&')) * parca.size();
    return varlik_isi <= PLIST_EN_COK_VARLIK_ISI;
  };
  std::size_t metin_basi = 0;  // where the text after the last markup starts
  // Built anew rather than replaced in place, so that many replacements stay linear.
  std::string cikti;
  std::size_t yazilan = 0;  // xml before this is in cikti
  for (std::size_t i = x.find('<'); i != std::string_view::npos; i = x.find('<', i)) {
    if (!metin_tart(metin_basi, i)) return false;
    const std::string_view kalan = x.substr(i);
    std::size_t son = std::string_view::npos;  // just past this markup
    if (kalan.starts_with("<!--")) {
      son = ara(i + 4, "-->");
    } else if (kalan.starts_with("<![CDATA[")) {
      son = ara(i + 9, "]]>");
    } else if (kalan.starts_with("<?")) {
      // libplist looks for the end from the `?` itself, so `<?>` ends where it starts; none without
      // a name is written.
      if (ad_oku(kalan.substr(2)).empty()) return false;
      son = ara(i + 1, "?>");
      if (son != std::string_view::npos && std::count(x.begin() + i, x.begin() + son, '"') % 2 != 0) return false;
    } else if (kalan.starts_with(BELGE_TURU)) {
      son = i + BELGE_TURU.size();
    } else if (kalan.starts_with("<!")) {
      return false;
    } else {
      const auto k = x.find('>', i);
      if (k == std::string_view::npos) return false;
      son = k + 1;
      const bool bitis = kalan.starts_with("</");
      std::string_view ic = x.substr(i + (bitis ? 2 : 1), k - i - (bitis ? 2 : 1));
      const bool bos = !bitis && ic.ends_with('/');
      if (bos) ic.remove_suffix(1);
      const auto ad = ad_oku(ic);
      if (ad.empty()) return false;
      if (bitis) {
        if (!kirp(ic.substr(ad.size())).empty() || acik.empty() || acik.back().ad != ad) return false;
        if (ad == "key" && i - acik.back().icerik > PLIST_EN_UZUN_ANAHTAR) return false;
        acik.pop_back();
      } else {
        if (!ozellikler_gecerli(ad, ic.substr(ad.size()))) return false;
        const bool kok = acik.empty() && ad == "plist";
        if (!kok) {
          // The document's plist element, when it is the outermost, does not count.
          const bool plist_icinde = !acik.empty() && acik.front().ad == "plist";
          const std::size_t derinlik = acik.size() - (plist_icinde ? 1 : 0) + 1;
          if (++dugum > PLIST_EN_COK_DUGUM || derinlik > PLIST_EN_DERIN) return false;
          if (!acik.empty() && acik.back().ad == "dict" && ++acik.back().cocuk > 2 * PLIST_EN_COK_OGE) return false;
        }
        if (ad == "integer") {
          bool gecerli = false;
          if (!bos) {
            const auto metin_sonu = x.find('<', son);
            if (metin_sonu == std::string_view::npos || x.compare(metin_sonu, KAPA.size(), KAPA) != 0) return false;
            gecerli = xml_tamsayi_gecerli(x.substr(son, metin_sonu - son));
            son = metin_sonu + KAPA.size();
          }
          if (!gecerli) {
            cikti.append(xml, yazilan, i - yazilan);
            cikti += YERINE;
            yazilan = son;
          }
        } else if (!bos) {
          acik.push_back({ad, son});
        }
      }
    }
    if (son == std::string_view::npos) return false;
    i = son;
    metin_basi = son;
  }
  if (!metin_tart(metin_basi, x.size())) return false;
  if (yazilan > 0) {
    cikti.append(xml, yazilan);
    xml = std::move(cikti);
  }
  return true;
}

}  // namespace

bool plist_denetle(std::string& ileti) {
  // libplist 2.2 takes a list for binary by these first bytes.
  if (!ileti.starts_with("bplist00")) return xml_denetle(ileti);
  auto l = ikili_liste(std::span(reinterpret_cast<std::uint8_t*>(ileti.data()), ileti.size()));
  if (!l) return false;
  // Integers first: objects may overlap, and a rewritten integer's first byte may be another
  // object's reference; the walk must see the bytes that libplist will read.
  ikili_tamsayilari_ayikla(*l);
  return ikili_sinirlar_icinde(*l);
}

}  // namespace ekran::usb
