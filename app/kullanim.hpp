#pragma once
// Usage statistics: seconds of use per local calendar day, and per device its last session and total.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct CihazKullanimi {
  std::uint64_t son = 0;       // start of the last recorded session, ms since the Unix epoch
  std::uint64_t son_sure = 0;  // its length in seconds
  std::uint64_t toplam = 0;    // all recorded seconds
  bool operator==(const CihazKullanimi&) const = default;
};

struct Kayit {
  std::map<std::string, std::uint64_t> gunler;      // "%Y-%m-%d" local date -> seconds
  std::map<std::string, CihazKullanimi> cihazlar;  // device key (64 lower-case hex) -> usage

  // Adds one finished session: its seconds go to the local days they fall on (split at each local
  // midnight that is one well-defined instant), and the device's entry is updated. False, with
  // nothing changed, when the start lies outside the calendar.
  bool ekle(std::string_view acik, std::uint64_t baslangic_ms, std::uint64_t saniye);
  bool operator==(const Kayit&) const = default;
};

// The local date ("%Y-%m-%d") of an instant in ms since the Unix epoch; none outside the calendar.
std::optional<std::string> yerel_tarih(std::uint64_t ms);

}  // namespace app
