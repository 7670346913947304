#pragma once
// The one error value of the program: a Turkish message a user or peer will see.
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace ortak {

struct Hata {
  std::string mesaj;

  // "{mesaj}: {sebep}" — the cause goes after the program's own words.
  static Hata sebepli(std::string_view mesaj, std::string_view sebep) {
    return Hata{fmt::format("{}: {}", mesaj, sebep)};
  }
  // The same, wrapping another error.
  static Hata sebepli(std::string_view mesaj, const Hata& sebep) { return sebepli(mesaj, sebep.mesaj); }

  bool operator==(const Hata&) const = default;
};

template <class T = void>
using Sonuc = std::expected<T, Hata>;

inline std::unexpected<Hata> hata(std::string mesaj) { return std::unexpected(Hata{std::move(mesaj)}); }
inline std::unexpected<Hata> hata(Hata h) { return std::unexpected(std::move(h)); }
inline std::unexpected<Hata> hata(std::string_view mesaj, std::string_view sebep) {
  return std::unexpected(Hata::sebepli(mesaj, sebep));
}

// The operating system's text for an errno value.
std::string sistem_hatasi(int hata_no);

}  // namespace ortak
