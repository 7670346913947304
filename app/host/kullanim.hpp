#pragma once
// Usage statistics: seconds of use per local calendar day, and per device its last session and total.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ortak/depo_dosyasi.hpp"
#include "ortak/hata.hpp"
#include "ortak/json_bicim.hpp"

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
  // nothing changed, when the start lies outside the calendar. A later part of a session that was
  // saved before (`oturum_ms`, the session's own start, before `baslangic_ms`) lengthens the
  // device's last session when that is the one recorded.
  bool ekle(std::string_view acik, std::uint64_t baslangic_ms, std::uint64_t saniye,
            std::optional<std::uint64_t> oturum_ms = std::nullopt);
  bool operator==(const Kayit&) const = default;
};

// The local date ("%Y-%m-%d") of an instant in ms since the Unix epoch; none outside the calendar.
std::optional<std::string> yerel_tarih(std::uint64_t ms);

// The local calendar day of an instant in whole seconds since the Unix epoch; none outside the calendar.
std::optional<std::chrono::year_month_day> yerel_gun(std::int64_t saniye);
// "%Y-%m-%d".
std::string tarih_yaz(std::chrono::year_month_day gun);
// A "%Y-%m-%d" date key; none when it names no real date.
std::optional<std::chrono::year_month_day> tarih_oku(std::string_view metin);
// The instant (seconds since the Unix epoch) at which the local day begins, when there is exactly one:
// a daylight-saving change at midnight can skip it or make it happen twice.
std::optional<std::int64_t> gece_yarisi(std::chrono::year_month_day gun);

}  // namespace app

template <>
struct ortak::json::KayitTanimi<app::CihazKullanimi> {
  using C = app::CihazKullanimi;
  static constexpr std::string_view ad = "CihazKullanimi";
  static constexpr std::array alanlar{alan<&C::son>("son", true), alan<&C::son_sure>("son_sure", true),
                                      alan<&C::toplam>("toplam", true)};
};

template <>
struct ortak::json::KayitTanimi<app::Kayit> {
  static constexpr std::string_view ad = "Kayit";
  static constexpr std::array alanlar{alan<&app::Kayit::gunler>("gunler"), alan<&app::Kayit::cihazlar>("cihazlar")};
};

namespace app {

ortak::Sonuc<Kayit> kayit_oku(std::string_view metin);
// kullanim.json's text: the file form.
std::string kayit_metni(const Kayit& kayit);

// The usage records and their file kullanim.json. No lock of its own: the host keeps it behind one.
class KullanimDeposu {
 public:
  // Reads the file; a missing, unreadable or refused file gives empty records. One that is there
  // but did not read is kept aside at once (ortak::DepoDosyasi), and `uyari` tells the user.
  static KullanimDeposu yukle(ortak::DosyaYeri yer);

  // Adds one finished session (see Kayit::ekle) and writes the whole file, creating the data
  // folder owner-only. Failures are dropped: memory keeps the session and the next write carries it.
  void ekle(std::string_view acik, std::uint64_t baslangic_ms, std::uint64_t saniye,
            std::optional<std::uint64_t> oturum_ms = std::nullopt);

  const Kayit& kayit() const { return kayit_; }
  const std::filesystem::path& yol() const { return dosya_.yol(); }
  // "kullanim.json okunamadı; kullanım kayıtları boş başladı; dosya …" when it did not read.
  const std::optional<std::string>& uyari() const { return dosya_.uyari(); }

 private:
  explicit KullanimDeposu(ortak::DosyaYeri yer) : dosya_(std::move(yer)) {}

  ortak::DepoDosyasi dosya_;
  Kayit kayit_;
};

}  // namespace app
