/*
 * Turns JSON text into the program's value tree and reads typed values from it with refusal
 * messages. `ayristir` feeds the library's event parser into `Kurucu`, which keeps every object
 * member in order, a key given twice included, tells unsigned, negative and fractional numbers
 * apart, and caps nesting; `nlohmann_den` converts an already parsed library value under the same
 * cap. The `*_oku` readers and `kayit_gez` check one value's kind and range, wording refusals
 * through `gecersiz_tur` and its siblings. `dizi_parcalari` separately splits a top-level array's
 * text into element texts without parsing them.
 */
#include "ortak/json_oku.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "ortak/utf8.hpp"

namespace ortak::json {

bool Deger::operator==(const Deger& o) const { return v == o.v; }

namespace {

// Deeper nesting is refused: nothing we read nests like that, and the tree is freed recursively.
constexpr std::size_t kEnDerin = 128;
// Both the event builder and `nlohmann_den` use it, so either path refuses too deep a tree with
// the same words.
constexpr const char* kDerinlikHatasi = "recursion limit exceeded";

// Builds the tree from the parser's events, keeping every member and the kind of every number.
class Kurucu final : public nlohmann::json_sax<nlohmann::json> {
 public:
  Deger kok;
  // Set only by a refusal this class makes itself; empty when a handler stopped the parse without
  // setting it, which `ayristir` reports as invalid JSON.
  std::optional<Hata> sorun;

  bool null() override { return ekle(Deger{nullptr}); }
  bool boolean(bool b) override { return ekle(Deger{b}); }
  bool number_integer(std::int64_t n) override {
    // The parser hands only integers written with a minus sign here; "-0" is no non-negative integer.
    if (n == 0) return ekle(Deger{Kesirli{-0.0, "-0"}});
    // Every other value reaching here is negative, kept signed so readers can tell it from a
    // non-negative number.
    return ekle(Deger{n});
  }
  bool number_unsigned(std::uint64_t n) override { return ekle(Deger{n}); }
  // The text as written is kept so refusals quote it unchanged, e.g. `1.50` stays `1.50`.
  bool number_float(double d, const std::string& ham) override { return ekle(Deger{Kesirli{d, ham}}); }
  bool string(std::string& s) override { return ekle(Deger{std::move(s)}); }
  bool binary(binary_t&) override { return false; }  // never produced from JSON text

  bool start_object(std::size_t) override { return ac(Deger{Deger::Nesne{}}); }
  bool key(std::string& s) override {
    // The key comes just before its value; `yerlestir` moves it into that member, so each key is
    // used once.
    anahtar_ = std::move(s);
    return true;
  }
  bool end_object() override { return kapat(); }
  bool start_array(std::size_t) override { return ac(Deger{Deger::Dizi{}}); }
  bool end_array() override { return kapat(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 5: ..." without the tag.
    std::string_view m = e.what();
    // Only text starting with '[' and holding "] " loses its prefix; any other message is kept
    // whole.
    if (auto k = m.find("] "); !m.empty() && m.front() == '[' && k != std::string_view::npos) m.remove_prefix(k + 2);
    sorun = Hata{utf8_kayipli(m)};
    return false;
  }

 private:
  std::vector<Deger*> acik_;  // open containers, outermost first
  std::string anahtar_;       // name of the member whose value comes next

  // Places a value in the open container (or as the root); returns where it now lives. Only the
  // innermost open container grows, so the pointers to the outer ones stay valid.
  Deger* yerlestir(Deger d) {
    if (acik_.empty()) {
      kok = std::move(d);
      return &kok;
    }
    auto& ust = acik_.back()->v;
    if (auto* dizi = std::get_if<Deger::Dizi>(&ust)) return &dizi->emplace_back(std::move(d));
    auto& nesne = std::get<Deger::Nesne>(ust);
    // The open container is an object here, since the parser only hands values inside arrays or
    // after a key.
    return &nesne.emplace_back(Uye{std::move(anahtar_), std::move(d)}).deger;
  }
  bool ekle(Deger d) {
    yerlestir(std::move(d));
    return true;
  }
  bool ac(Deger d) {
    // With 128 containers open, the next opening is refused: 128 nested levels pass, the 129th
    // fails.
    if (acik_.size() >= kEnDerin) {
      sorun = Hata{kDerinlikHatasi};
      return false;
    }
    acik_.push_back(yerlestir(std::move(d)));
    return true;
  }
  bool kapat() {
    // Only the pointer is dropped; the finished container stays in its parent.
    acik_.pop_back();
    return true;
  }
};

// Names the kind of the value found and, for scalars, the value itself, e.g. integer `7` or string
// "a", for refusal messages.
std::string bulunan_metni(const Deger& d) {
  struct Yazici {
    std::string operator()(std::nullptr_t) const { return "null"; }
    std::string operator()(bool b) const { return fmt::format("boolean `{}`", b); }
    std::string operator()(std::uint64_t n) const { return fmt::format("integer `{}`", n); }
    std::string operator()(std::int64_t n) const { return fmt::format("integer `{}`", n); }
    // Quotes the number as written, so a negative zero reads as floating point `-0`.
    std::string operator()(const Kesirli& k) const { return fmt::format("floating point `{}`", k.ham); }
    std::string operator()(const std::string& s) const {
      // The library quotes and escapes the text; invalid UTF-8 is replaced instead of throwing.
      return "string " + nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    std::string operator()(const Deger::Dizi&) const { return "sequence"; }
    std::string operator()(const Deger::Nesne&) const { return "map"; }
  };
  return std::visit(Yazici{}, d.v);
}

}  // namespace

Sonuc<Deger> ayristir(std::string_view metin) {
  // The parser takes a NUL byte for the end of the text and would accept whatever follows it; no
  // JSON text holds one (inside a string it must be escaped), so it is refused like any other
  // trailing text.
  if (auto nul = metin.find('\0'); nul != std::string_view::npos) {
    auto once = metin.substr(0, nul);
    auto satir_basi = once.rfind('\n');
    auto satir = std::count(once.begin(), once.end(), '\n') + 1;
    auto sutun = nul - (satir_basi == std::string_view::npos ? 0 : satir_basi + 1) + 1;
    return hata(fmt::format("parse error at line {}, column {}: syntax error - NUL byte; expected end of input",
                            satir, sutun));
  }
  Kurucu k;
  // In the library's default strict mode, text after the value is a parse error reported through
  // `parse_error`.
  bool tamam = nlohmann::json::sax_parse(metin.data(), metin.data() + metin.size(), &k);
  // A stop with no recorded problem, such as from `binary`, gets the generic message.
  if (!tamam) return hata(k.sorun.value_or(Hata{"invalid JSON"}));
  return std::move(k.kok);
}

namespace {

// Only the four whitespace characters JSON allows; anything else counts as content.
bool json_boslugu(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view bosluk_at(std::string_view s) {
  while (!s.empty() && json_boslugu(s.front())) s.remove_prefix(1);
  while (!s.empty() && json_boslugu(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// Splits by tracking strings and bracket depth, trimming each element; `tam` is true only when the
// array closes, no element is empty and only whitespace follows. For `[1, {"a":[2]}, "x,y"]` the
// parts are `1`, `{"a":[2]}` and `"x,y"`.
DiziParcalari dizi_parcalari(std::string_view metin) {
  DiziParcalari p;
  if (metin.starts_with("\xEF\xBB\xBF")) metin.remove_prefix(3);
  std::size_t i = 0;
  while (i < metin.size() && json_boslugu(metin[i])) ++i;
  // Text not starting with '[' returns the untouched result at once.
  if (i == metin.size() || metin[i] != '[') return p;
  ++i;
  bool bos_oge = false, kapandi = false;
  std::size_t n_oge = 0;  // elements and separators seen, empty ones included
  while (i < metin.size() && !kapandi) {
    std::size_t bas = i, derinlik = 0;
    bool metin_ici = false;
    for (; i < metin.size(); ++i) {
      char c = metin[i];
      if (metin_ici) {
        // A backslash skips the next byte, so an escaped quote does not end the string.
        if (c == '\\') ++i;
        else if (c == '"') metin_ici = false;
      } else if (c == '"') {
        metin_ici = true;
      } else if (c == '[' || c == '{') {
        ++derinlik;
      } else if (c == ']' || c == '}') {
        // A closing bracket at depth 0 ends the element: it closes our array, or with '}' nothing
        // of ours.
        if (derinlik == 0) break;
        --derinlik;
      } else if (c == ',' && derinlik == 0) {
        break;
      }
    }
    // `std::min` keeps the substring in range when a backslash skipped past the end.
    auto oge = bosluk_at(metin.substr(bas, std::min(i, metin.size()) - bas));
    // No comma follows, so this was the last element.
    bool son = i >= metin.size() || metin[i] != ',';
    // "[]" holds no element; any other empty one ("[1,,2]", "[1,]") is a fault of the text.
    if (!oge.empty()) p.ogeler.push_back(oge);
    else if (!(son && n_oge == 0)) bos_oge = true;
    ++n_oge;
    if (i < metin.size()) {
      kapandi = metin[i] == ']';
      if (metin[i] == '}') break;  // a bracket that closes nothing of ours
      ++i;
    }
  }
  // Unclosed text such as `[1,2` still returns `1` and `2`, with `tam` false.
  p.tam = kapandi && !bos_oge && bosluk_at(metin.substr(std::min(i, metin.size()))).empty();
  return p;
}

namespace {

// `derinlik` counts containers entered; a container at depth 128 is refused, the same 128 levels
// the event builder allows.
std::optional<Deger> donustur(const nlohmann::json& j, std::size_t derinlik) {
  using T = nlohmann::json::value_t;
  switch (j.type()) {
    case T::boolean: return Deger{j.get<bool>()};
    case T::number_unsigned: return Deger{j.get<std::uint64_t>()};
    case T::number_integer: {
      auto n = j.get<std::int64_t>();
      // A non-negative signed value becomes unsigned, the kind the event builder gives
      // non-negative integers.
      if (n >= 0) return Deger{static_cast<std::uint64_t>(n)};
      return Deger{n};
    }
    // `dump` re-prints the number, so this text may differ from what was first written.
    case T::number_float: return Deger{Kesirli{j.get<double>(), j.dump()}};
    case T::string: return Deger{j.get<std::string>()};
    case T::array: {
      if (derinlik >= kEnDerin) return std::nullopt;
      Deger::Dizi d;
      d.reserve(j.size());
      for (auto& e : j) {
        auto x = donustur(e, derinlik + 1);
        if (!x) return x;
        d.push_back(std::move(*x));
      }
      return Deger{std::move(d)};
    }
    case T::object: {
      if (derinlik >= kEnDerin) return std::nullopt;
      Deger::Nesne n;
      n.reserve(j.size());
      // The library keeps objects in a std::map, so members come sorted by key, each key once.
      for (auto& [ad, e] : j.items()) {
        auto x = donustur(e, derinlik + 1);
        if (!x) return x;
        n.push_back(Uye{ad, std::move(*x)});
      }
      return Deger{std::move(n)};
    }
    // The kinds left, null, binary and discarded, become null.
    default: return Deger{nullptr};
  }
}

}  // namespace

Sonuc<Deger> nlohmann_den(const nlohmann::json& j) {
  auto d = donustur(j, 0);
  if (!d) return hata(kDerinlikHatasi);
  return std::move(*d);
}

Hata gecersiz_tur(const Deger& bulunan, std::string_view beklenen) {
  return Hata{fmt::format("invalid type: {}, expected {}", bulunan_metni(bulunan), beklenen)};
}

// Used for the right kind with a value out of range or unknown, where `gecersiz_tur` is for the
// wrong kind.
Hata gecersiz_deger(const Deger& bulunan, std::string_view beklenen) {
  return Hata{fmt::format("invalid value: {}, expected {}", bulunan_metni(bulunan), beklenen)};
}

Hata gecersiz_uzunluk(std::size_t uzunluk, std::string_view beklenen) {
  return Hata{fmt::format("invalid length {}, expected {}", uzunluk, beklenen)};
}

Hata eksik_alan(std::string_view ad) { return Hata{fmt::format("missing field `{}`", ad)}; }

Hata tekrarlanan_alan(std::string_view ad) { return Hata{fmt::format("duplicate field `{}`", ad)}; }

// With names A, B and C and the name X: "unknown variant `X`, expected one of `A`, `B`, `C`".
Hata bilinmeyen_varyant(std::string_view ad, std::span<const std::string_view> adlar) {
  std::string liste;
  if (adlar.empty()) {
    liste = "there are no variants";
  } else if (adlar.size() == 1) {
    liste = fmt::format("expected `{}`", adlar[0]);
  } else if (adlar.size() == 2) {
    liste = fmt::format("expected `{}` or `{}`", adlar[0], adlar[1]);
  } else {
    liste = "expected one of ";
    for (std::size_t i = 0; i < adlar.size(); ++i) liste += fmt::format("{}`{}`", i ? ", " : "", adlar[i]);
  }
  return Hata{fmt::format("unknown variant `{}`, {}", ad, liste)};
}

Sonuc<bool> bool_oku(const Deger& d) {
  if (auto* b = d.al<bool>()) return *b;
  return hata(gecersiz_tur(d, "a boolean"));
}

Sonuc<std::string> metin_oku(const Deger& d) {
  if (auto* s = d.al<std::string>()) return *s;
  return hata(gecersiz_tur(d, "a string"));
}

// A negative integer is a value refusal, not a type refusal: with `en_cok` 255, both 300 and -1
// give "invalid value".
Sonuc<std::uint64_t> isaretsiz_oku(const Deger& d, std::uint64_t en_cok, std::string_view tur_adi) {
  if (auto* n = d.al<std::uint64_t>()) {
    if (*n > en_cok) return hata(gecersiz_deger(d, tur_adi));
    return *n;
  }
  if (d.al<std::int64_t>()) return hata(gecersiz_deger(d, tur_adi));
  return hata(gecersiz_tur(d, tur_adi));
}

Sonuc<std::int64_t> isaretli_oku(const Deger& d, std::int64_t en_az, std::int64_t en_cok, std::string_view tur_adi) {
  if (auto* n = d.al<std::uint64_t>()) {
    // With `en_cok` 127, the unsigned 200 is refused here.
    if (*n > static_cast<std::uint64_t>(en_cok)) return hata(gecersiz_deger(d, tur_adi));
    return static_cast<std::int64_t>(*n);
  }
  if (auto* n = d.al<std::int64_t>()) {
    if (*n < en_az) return hata(gecersiz_deger(d, tur_adi));
    return *n;
  }
  return hata(gecersiz_tur(d, tur_adi));
}

// Any integer is accepted as f64, converted to the nearest double.
Sonuc<double> kesirli_oku(const Deger& d) {
  if (auto* n = d.al<std::uint64_t>()) return static_cast<double>(*n);
  if (auto* n = d.al<std::int64_t>()) return static_cast<double>(*n);
  if (auto* k = d.al<Kesirli>()) return k->deger;
  return hata(gecersiz_tur(d, "f64"));
}

// Short and long arrays are worded differently: for size 2, `[1]` gives "invalid length 1,
// expected a tuple of size 2" and `[1,2,3]` "... expected fewer elements in array".
Sonuc<std::span<const Deger>> demet_oku(const Deger& d, std::size_t n) {
  auto beklenen = fmt::format("a tuple of size {}", n);
  auto* dizi = d.al<Deger::Dizi>();
  if (!dizi) return hata(gecersiz_tur(d, beklenen));
  if (dizi->size() < n) return hata(gecersiz_uzunluk(dizi->size(), beklenen));
  if (dizi->size() > n) return hata(gecersiz_uzunluk(dizi->size(), "fewer elements in array"));
  // The span points into `d` and is valid only while `d` lives.
  return std::span<const Deger>(*dizi);
}

// A variant is given as its name or as an object whose single key is the name and whose value is
// null: "Sol" and {"Sol": null} give the same index.
Sonuc<std::size_t> varyant_oku(const Deger& d, std::string_view tur_adi, std::span<const std::string_view> adlar) {
  auto bul = [&](std::string_view ad) -> Sonuc<std::size_t> {
    auto it = std::find(adlar.begin(), adlar.end(), ad);
    if (it == adlar.end()) return hata(bilinmeyen_varyant(ad, adlar));
    return static_cast<std::size_t>(it - adlar.begin());
  };
  if (auto* s = d.al<std::string>()) return bul(*s);
  if (auto* nesne = d.al<Deger::Nesne>()) {
    if (nesne->size() != 1) return hata(gecersiz_deger(d, "map with a single key"));
    auto i = bul(nesne->front().ad);
    if (!i) return i;
    // The name is checked first, so {"X": 1} reports the unknown variant, not the value.
    if (!nesne->front().deger.null_mu()) return hata(gecersiz_tur(nesne->front().deger, "unit variant"));
    return i;
  }
  return hata(gecersiz_tur(d, fmt::format("enum {}", tur_adi)));
}

// Reads an object by field name or an array by position, calling `oku` with the field's index; the
// first refusal ends the walk.
Sonuc<> kayit_gez(const Deger& d, std::string_view kayit_adi, std::span<const AlanAdi> alanlar,
                  const std::function<Sonuc<>(std::size_t, const Deger&)>& oku) {
  if (auto* nesne = d.al<Deger::Nesne>()) {
    std::vector<bool> verildi(alanlar.size());
    for (auto& uye : *nesne) {
      auto it = std::find_if(alanlar.begin(), alanlar.end(), [&](const AlanAdi& a) { return a.ad == uye.ad; });
      // Members no field names are skipped.
      if (it == alanlar.end()) continue;
      auto i = static_cast<std::size_t>(it - alanlar.begin());
      // Checked before reading, so the second value of a field given twice is never read.
      if (verildi[i]) return hata(tekrarlanan_alan(it->ad));
      verildi[i] = true;
      if (auto r = oku(i, uye.deger); !r) return r;
    }
    // Required fields are checked only after every member was read, so an earlier read refusal
    // wins.
    for (std::size_t i = 0; i < alanlar.size(); ++i)
      if (alanlar[i].zorunlu && !verildi[i]) return hata(eksik_alan(alanlar[i].ad));
    return {};
  }
  if (auto* dizi = d.al<Deger::Dizi>()) {
    // Missing trailing positions are allowed for fields that are not required: with fields a
    // (required) and b, `[1]` reads only a, while `[]` is refused.
    for (std::size_t i = 0; i < alanlar.size(); ++i) {
      if (i < dizi->size()) {
        if (auto r = oku(i, (*dizi)[i]); !r) return r;
      } else if (alanlar[i].zorunlu) {
        return hata(gecersiz_uzunluk(dizi->size(),
                                     fmt::format("struct {} with {} elements", kayit_adi, alanlar.size())));
      }
    }
    // Extra elements are refused only after every field was read.
    if (dizi->size() > alanlar.size()) return hata(gecersiz_uzunluk(dizi->size(), "fewer elements in array"));
    return {};
  }
  return hata(gecersiz_tur(d, fmt::format("struct {}", kayit_adi)));
}

}  // namespace ortak::json
