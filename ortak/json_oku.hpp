#pragma once
// Strict JSON reading for the program's records: a parsed value that keeps what the ordinary parser
// forgets (a member name given twice, whether a number was written as an integer), and the refusal
// messages that the typed readers of json_bicim.hpp give.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ortak/hata.hpp"

namespace ortak::json {

struct Uye;

// A number written with a fraction or an exponent, or an integer beyond 64 bits; `ham` is its text.
struct Kesirli {
  double deger = 0;
  std::string ham;
  bool operator==(const Kesirli&) const = default;
};

struct Deger {
  using Dizi = std::vector<Deger>;
  using Nesne = std::vector<Uye>;  // members in text order; a name given twice is kept twice
  // Integers as written: a non-negative one is unsigned, a negative one signed (never >= 0).
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, Kesirli, std::string, Dizi, Nesne> v;

  template <class T>
  const T* al() const { return std::get_if<T>(&v); }
  bool null_mu() const { return std::holds_alternative<std::nullptr_t>(v); }
  bool operator==(const Deger&) const;
};

struct Uye {
  std::string ad;
  Deger deger;
  bool operator==(const Uye&) const = default;
};

// The whole text as one JSON value, with nothing but white space after it (a leading UTF-8
// byte-order mark is skipped); nesting deeper than 128 levels is refused (our records nest four
// deep). The message is the parser's, with its line and column.
Sonuc<Deger> ayristir(std::string_view metin);

// The texts of the elements of a top-level array, found without parsing them, so that an element
// that does not parse (a NUL byte, nesting too deep, a broken string) leaves the others readable.
// Only strings and brackets are followed; each element text is trimmed of white space, and empty
// ones are left out. `tam` when the text was one array, closed, without empty elements, with
// nothing but white space after it; an unclosed array gives what it holds up to the end.
struct DiziParcalari {
  std::vector<std::string_view> ogeler;
  bool tam = false;
};
DiziParcalari dizi_parcalari(std::string_view metin);

// A value that another JSON library already parsed (each member name once); the same depth limit.
Sonuc<Deger> nlohmann_den(const nlohmann::json& j);

// Refusal messages. `beklenen` names what the reader wanted: "u32", "a string", "struct CihazAyari".
Hata gecersiz_tur(const Deger& bulunan, std::string_view beklenen);    // "invalid type: ..."
Hata gecersiz_deger(const Deger& bulunan, std::string_view beklenen);  // "invalid value: ..."
Hata gecersiz_uzunluk(std::size_t uzunluk, std::string_view beklenen);
Hata eksik_alan(std::string_view ad);
Hata tekrarlanan_alan(std::string_view ad);
Hata bilinmeyen_varyant(std::string_view ad, std::span<const std::string_view> adlar);

// Scalars; integers must be written as whole non-negative numbers within `en_cok`.
Sonuc<bool> bool_oku(const Deger& d);
Sonuc<std::string> metin_oku(const Deger& d);
Sonuc<std::uint64_t> isaretsiz_oku(const Deger& d, std::uint64_t en_cok, std::string_view tur_adi);
Sonuc<std::int64_t> isaretli_oku(const Deger& d, std::int64_t en_az, std::int64_t en_cok,
                                 std::string_view tur_adi);
Sonuc<double> kesirli_oku(const Deger& d);

// An array of exactly `n` values ("a tuple of size n").
Sonuc<std::span<const Deger>> demet_oku(const Deger& d, std::size_t n);

// An enumeration: the text of a variant name, or an object with that name as its only member and
// null as its value. The result is the variant's index in `adlar`.
Sonuc<std::size_t> varyant_oku(const Deger& d, std::string_view tur_adi, std::span<const std::string_view> adlar);

struct AlanAdi {
  std::string_view ad;
  bool zorunlu = false;  // no default: must be given
};

// A record named "struct {kayit_adi}": an object read by member name (any order; unknown names
// skipped; a field given twice refused; a missing required field refused), or an array read by
// position in field order (missing trailing fields keep their defaults; extra values refused).
// `oku` reads field i from the value given for it; the first refusal ends the record.
Sonuc<> kayit_gez(const Deger& d, std::string_view kayit_adi, std::span<const AlanAdi> alanlar,
                  const std::function<Sonuc<>(std::size_t, const Deger&)>& oku);

}  // namespace ortak::json
