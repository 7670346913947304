#pragma once
// Typed JSON forms: how a type is read from a parsed value and written as a JSON value.
//
//   Bicim<T>::oku(const Deger&) -> Sonuc<T>      the strict reader (refusal messages of json_oku.hpp)
//   Bicim<T>::yaz(const T&) -> ordered_json      every member, in declaration order, null for none
//
// Given here for bool, text, integers, f64, std::optional (null when absent), std::vector,
// std::pair (a two-element array) and std::map with text keys (an object; a key given twice keeps
// the last value; written in key order). An enumeration gets its form from Varyantlar<E> (its
// variant names), a record from KayitTanimi<T> (its name and fields):
//
//   template <> struct ortak::json::KayitTanimi<Ornek> {
//     static constexpr std::string_view ad = "Ornek";             // "struct Ornek" in refusals
//     static constexpr std::array alanlar{json::alan<&Ornek::a>("a", /*zorunlu=*/true),
//                                         json::alan<&Ornek::b>("b")};
//   };
//
// A field that is not given keeps the value of a default-constructed record.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ortak/json_oku.hpp"
#include "ortak/json_yaz.hpp"
#include "ortak/utf8.hpp"

namespace ortak::json {

template <class T>
struct Bicim;

template <class T>
Sonuc<T> oku(const Deger& d) {
  return Bicim<T>::oku(d);
}

// Parses the text (strictly, see ayristir) and reads it as T.
template <class T>
Sonuc<T> metinden_oku(std::string_view metin) {
  auto d = ayristir(metin);
  if (!d) return std::unexpected(std::move(d.error()));
  return Bicim<T>::oku(*d);
}

template <class T>
nlohmann::ordered_json yaz(const T& x) {
  return Bicim<T>::yaz(x);
}

template <>
struct Bicim<bool> {
  static Sonuc<bool> oku(const Deger& d) { return bool_oku(d); }
  static nlohmann::ordered_json yaz(bool b) { return b; }
};

template <>
struct Bicim<std::string> {
  static Sonuc<std::string> oku(const Deger& d) { return metin_oku(d); }
  static nlohmann::ordered_json yaz(const std::string& s) { return metin_degeri(s); }
};

template <class T>
concept Isaretsiz = std::unsigned_integral<T> && !std::same_as<T, bool>;

template <class T>
constexpr std::string_view tamsayi_adi() {
  constexpr bool u = std::is_unsigned_v<T>;
  switch (sizeof(T)) {
    case 1: return u ? "u8" : "i8";
    case 2: return u ? "u16" : "i16";
    case 4: return u ? "u32" : "i32";
    default: return u ? "u64" : "i64";
  }
}

template <Isaretsiz T>
struct Bicim<T> {
  static Sonuc<T> oku(const Deger& d) {
    auto n = isaretsiz_oku(d, std::numeric_limits<T>::max(), tamsayi_adi<T>());
    if (!n) return std::unexpected(std::move(n.error()));
    return static_cast<T>(*n);
  }
  static nlohmann::ordered_json yaz(T n) { return static_cast<std::uint64_t>(n); }
};

template <std::signed_integral T>
struct Bicim<T> {
  static Sonuc<T> oku(const Deger& d) {
    auto n = isaretli_oku(d, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), tamsayi_adi<T>());
    if (!n) return std::unexpected(std::move(n.error()));
    return static_cast<T>(*n);
  }
  static nlohmann::ordered_json yaz(T n) { return static_cast<std::int64_t>(n); }
};

template <>
struct Bicim<double> {
  static Sonuc<double> oku(const Deger& d) { return kesirli_oku(d); }
  static nlohmann::ordered_json yaz(double x) { return x; }  // NaN and infinities become null
};

template <class T>
struct Bicim<std::optional<T>> {
  static Sonuc<std::optional<T>> oku(const Deger& d) {
    if (d.null_mu()) return std::optional<T>{};
    auto x = Bicim<T>::oku(d);
    if (!x) return std::unexpected(std::move(x.error()));
    return std::optional<T>{std::move(*x)};
  }
  static nlohmann::ordered_json yaz(const std::optional<T>& x) { return x ? Bicim<T>::yaz(*x) : nullptr; }
};

template <class T>
struct Bicim<std::vector<T>> {
  static Sonuc<std::vector<T>> oku(const Deger& d) {
    auto* dizi = d.al<Deger::Dizi>();
    if (!dizi) return std::unexpected(gecersiz_tur(d, "a sequence"));
    std::vector<T> sonuc;
    sonuc.reserve(dizi->size());
    for (auto& e : *dizi) {
      auto x = Bicim<T>::oku(e);
      if (!x) return std::unexpected(std::move(x.error()));
      sonuc.push_back(std::move(*x));
    }
    return sonuc;
  }
  static nlohmann::ordered_json yaz(const std::vector<T>& v) {
    auto j = nlohmann::ordered_json::array();
    for (const auto& e : v) j.push_back(Bicim<T>::yaz(e));
    return j;
  }
};

// A fixed-length array read into the given variables in order ("a tuple of size n"), and written
// from them: for small records stored as arrays, such as [width, height, refresh rate].
template <class... T>
Sonuc<> demete_oku(const Deger& d, T&... hedefler) {
  auto e = demet_oku(d, sizeof...(T));
  if (!e) return std::unexpected(std::move(e.error()));
  std::size_t i = 0;
  Sonuc<> sonuc;
  auto bir = [&](auto& hedef) {
    if (!sonuc) return;
    auto x = Bicim<std::remove_cvref_t<decltype(hedef)>>::oku((*e)[i++]);
    if (x) hedef = std::move(*x);
    else sonuc = std::unexpected(std::move(x.error()));
  };
  (bir(hedefler), ...);
  return sonuc;
}

template <class... T>
nlohmann::ordered_json demet_yaz(const T&... degerler) {
  return nlohmann::ordered_json::array({Bicim<T>::yaz(degerler)...});
}

template <class A, class B>
struct Bicim<std::pair<A, B>> {
  static Sonuc<std::pair<A, B>> oku(const Deger& d) {
    std::pair<A, B> p;
    if (auto r = demete_oku(d, p.first, p.second); !r) return std::unexpected(std::move(r.error()));
    return p;
  }
  static nlohmann::ordered_json yaz(const std::pair<A, B>& p) { return demet_yaz(p.first, p.second); }
};

template <class T>
struct Bicim<std::map<std::string, T>> {
  static Sonuc<std::map<std::string, T>> oku(const Deger& d) {
    auto* nesne = d.al<Deger::Nesne>();
    if (!nesne) return std::unexpected(gecersiz_tur(d, "a map"));
    std::map<std::string, T> sonuc;
    for (auto& uye : *nesne) {
      auto x = Bicim<T>::oku(uye.deger);
      if (!x) return std::unexpected(std::move(x.error()));
      sonuc.insert_or_assign(uye.ad, std::move(*x));  // the last of a key given twice wins
    }
    return sonuc;
  }
  static nlohmann::ordered_json yaz(const std::map<std::string, T>& m) {
    auto j = nlohmann::ordered_json::object();
    for (auto& [ad, x] : m) j[utf8_kayipli(ad)] = Bicim<T>::yaz(x);
    return j;
  }
};

// Enumerations: specialise with the type's name and its variant names in declaration order
// (the index of a name is the variant's value).
//   static constexpr std::string_view tur = "Yerlesim";
//   static constexpr std::array<std::string_view, 4> adlar{"Sol", "Sag", "Ust", "Alt"};
template <class E>
struct Varyantlar;

template <class E>
concept VaryantAdli = std::is_enum_v<E> && requires {
  Varyantlar<E>::tur;
  Varyantlar<E>::adlar;
};

template <VaryantAdli E>
constexpr std::string_view varyant_adi(E e) {
  auto i = static_cast<std::size_t>(e);
  return i < Varyantlar<E>::adlar.size() ? Varyantlar<E>::adlar[i] : std::string_view{};
}

template <VaryantAdli E>
struct Bicim<E> {
  static Sonuc<E> oku(const Deger& d) {
    auto i = varyant_oku(d, Varyantlar<E>::tur, Varyantlar<E>::adlar);
    if (!i) return std::unexpected(std::move(i.error()));
    return static_cast<E>(*i);
  }
  static nlohmann::ordered_json yaz(E e) { return std::string(varyant_adi(e)); }
};

// Records.
template <class T>
struct Alan {
  std::string_view ad;
  Sonuc<> (*oku)(const Deger&, T&);
  nlohmann::ordered_json (*yaz)(const T&);
  bool zorunlu = false;
};

template <class>
struct uye_izi;
template <class S, class M>
struct uye_izi<M S::*> {
  using sinif = S;
  using tur = M;
};

// The field held by the data member `Uye`, read and written with the member type's Bicim.
template <auto Uye>
constexpr Alan<typename uye_izi<decltype(Uye)>::sinif> alan(std::string_view ad, bool zorunlu = false) {
  using S = typename uye_izi<decltype(Uye)>::sinif;
  using M = typename uye_izi<decltype(Uye)>::tur;
  return {ad,
          [](const Deger& d, S& s) -> Sonuc<> {
            auto x = Bicim<M>::oku(d);
            if (!x) return std::unexpected(std::move(x.error()));
            s.*Uye = std::move(*x);
            return {};
          },
          [](const S& s) { return Bicim<M>::yaz(s.*Uye); }, zorunlu};
}

template <class T>
struct KayitTanimi;

template <class T>
concept KayitTanimli = requires {
  KayitTanimi<T>::ad;
  KayitTanimi<T>::alanlar;
};

template <KayitTanimli T>
struct Bicim<T> {
  static Sonuc<T> oku(const Deger& d) {
    constexpr auto& alanlar = KayitTanimi<T>::alanlar;
    std::array<AlanAdi, alanlar.size()> adlar;
    for (std::size_t i = 0; i < alanlar.size(); ++i) adlar[i] = {alanlar[i].ad, alanlar[i].zorunlu};
    T t{};
    auto r = kayit_gez(d, KayitTanimi<T>::ad, adlar,
                       [&](std::size_t i, const Deger& v) { return alanlar[i].oku(v, t); });
    if (!r) return std::unexpected(std::move(r.error()));
    return t;
  }
  static nlohmann::ordered_json yaz(const T& t) {
    auto j = nlohmann::ordered_json::object();
    for (auto& a : KayitTanimi<T>::alanlar) j[std::string(a.ad)] = a.yaz(t);
    return j;
  }
};

}  // namespace ortak::json
