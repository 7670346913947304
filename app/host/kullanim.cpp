/*
 * Keeps usage statistics: session seconds are spread over local calendar days found with
 * localtime_r and mktime, and each device keeps its last session and its total. The records go to
 * and from JSON text through ortak::json. KullanimDeposu loads the file once and rewrites all of
 * it after each added session.
 */
#include "app/host/kullanim.hpp"

#include <charconv>
#include <chrono>
#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "ortak/json_yaz.hpp"

namespace app {

namespace ch = std::chrono;

// The local calendar day of an instant (whole seconds since the epoch).
std::optional<ch::year_month_day> yerel_gun(std::int64_t saniye) {
  auto t = static_cast<std::time_t>(saniye);
  std::tm yerel{};
  // localtime_r fails when the instant cannot be shown as a local time; that gives none.
  if (!localtime_r(&t, &yerel)) return std::nullopt;
  // The year is computed in 64 bits and then checked against std::chrono::year's range before any
  // conversion to int.
  auto yil = std::int64_t{yerel.tm_year} + 1900;
  if (yil < static_cast<int>(ch::year::min()) || yil > static_cast<int>(ch::year::max())) return std::nullopt;
  ch::year_month_day gun{ch::year{static_cast<int>(yil)}, ch::month{static_cast<unsigned>(yerel.tm_mon + 1)},
                         ch::day{static_cast<unsigned>(yerel.tm_mday)}};
  return gun;
}

namespace {

// Digits of at least `en_az` and at most `en_cok` characters at the front of `s`, consumed.
std::optional<int> sayi_al(std::string_view& s, std::size_t en_az, std::size_t en_cok) {
  // The scan stops after `en_cok` digits, so a date field of at most 6 digits always fits in an
  // int for from_chars.
  std::size_t n = 0;
  while (n < s.size() && n < en_cok && s[n] >= '0' && s[n] <= '9') ++n;
  if (n < en_az) return std::nullopt;
  int deger = 0;
  if (std::from_chars(s.data(), s.data() + n, deger).ec != std::errc{}) return std::nullopt;
  // Only digits that parsed are consumed. For "2026-12-13" with bounds 1 and 6, this returns 2026
  // and leaves "-12-13".
  s.remove_prefix(n);
  return deger;
}

bool ayrac_al(std::string_view& s) {
  if (s.empty() || s.front() != '-') return false;
  s.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<ch::year_month_day> tarih_oku(std::string_view metin) {
  // A leading '-' or any non-digit fails here, because at least one digit is required first.
  auto yil = sayi_al(metin, 1, 6);
  if (!yil || !ayrac_al(metin)) return std::nullopt;
  auto ay = sayi_al(metin, 1, 2);
  if (!ay || !ayrac_al(metin)) return std::nullopt;
  auto gun = sayi_al(metin, 1, 2);
  // Text left after the day is refused, so "2026-01-01 " gives none.
  if (!gun || !metin.empty()) return std::nullopt;
  ch::year_month_day t{ch::year{*yil}, ch::month{static_cast<unsigned>(*ay)}, ch::day{static_cast<unsigned>(*gun)}};
  // Numbers that parse but name no date, such as 2026-02-30 or month 13, are refused by ok().
  if (!t.ok()) return std::nullopt;
  return t;
}

std::string tarih_yaz(ch::year_month_day gun) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(gun.year()), static_cast<unsigned>(gun.month()),
                     static_cast<unsigned>(gun.day()));
}

// The instant (seconds since the epoch) at which the local day `gun` begins, when there is exactly
// one: a daylight-saving change at midnight can skip it or make it happen twice.
std::optional<std::int64_t> gece_yarisi(ch::year_month_day gun) {
  std::optional<std::time_t> bulunan;
  // Midnight is asked for once as standard time and once as daylight time. Readings that do not
  // round-trip to 00:00:00 in the asked mode are dropped. With no match the result is none, and
  // two different matching instants also give none.
  for (int yaz_saati : {0, 1}) {
    std::tm istenen{};
    istenen.tm_year = static_cast<int>(gun.year()) - 1900;
    istenen.tm_mon = static_cast<int>(static_cast<unsigned>(gun.month())) - 1;
    istenen.tm_mday = static_cast<int>(static_cast<unsigned>(gun.day()));
    istenen.tm_isdst = yaz_saati;
    std::tm kopya = istenen;
    std::time_t t = std::mktime(&kopya);
    if (t == static_cast<std::time_t>(-1)) continue;
    // mktime moves a time that the zone skips; keep only a reading that shows midnight of that day.
    std::tm geri{};
    if (!localtime_r(&t, &geri)) continue;
    bool tutar = geri.tm_year == istenen.tm_year && geri.tm_mon == istenen.tm_mon &&
                 geri.tm_mday == istenen.tm_mday && geri.tm_hour == 0 && geri.tm_min == 0 && geri.tm_sec == 0 &&
                 geri.tm_isdst == yaz_saati;
    if (!tutar) continue;
    if (bulunan && *bulunan != t) return std::nullopt;  // twice
    bulunan = t;
  }
  return bulunan;
}

std::optional<std::string> yerel_tarih(std::uint64_t ms) {
  // Whole seconds are taken by truncation. Even UINT64_MAX / 1000 fits in int64, so the cast
  // cannot overflow.
  auto gun = yerel_gun(static_cast<std::int64_t>(ms / 1000));
  if (!gun) return std::nullopt;
  return tarih_yaz(*gun);
}

bool Kayit::ekle(std::string_view acik, std::uint64_t baslangic_ms, std::uint64_t saniye,
                 std::optional<std::uint64_t> oturum_ms) {
  // A start above INT64_MAX ms is refused, which keeps `simdi_ms` in range. A start with no local
  // day is also refused; both return before anything changes.
  if (baslangic_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      !yerel_gun(static_cast<std::int64_t>(baslangic_ms / 1000)))
    return false;

  auto simdi_ms = static_cast<std::int64_t>(baslangic_ms);
  // Each round credits the current day with the seconds up to the next local midnight. For
  // example, a 4500 s session starting at 23:30 UTC gives 1800 s to that day and 2700 s to the
  // next.
  for (auto kalan = saniye; kalan > 0;) {
    auto gun = yerel_gun(simdi_ms / 1000);
    // Seconds past the calendar's end reach no day, but they are still added to the device's
    // totals below.
    if (!gun) break;  // ran past the end of the calendar
    auto parca = kalan;
    ch::year_month_day yarin{ch::sys_days{*gun} + ch::days{1}};
    if (yarin.ok()) {
      // When tomorrow's midnight is skipped, happens twice or falls outside the calendar, no split
      // is made: the whole remainder goes to the current day.
      if (auto gy = gece_yarisi(yarin)) {
        // The distance is computed in ms and truncated to seconds; the max with 1 guarantees
        // progress. At 23:59:59.500, kadar is 0, so 1 s goes to that day, and the next round
        // starts at 00:00:00.500.
        auto kadar = (*gy * 1000 - simdi_ms) / 1000;
        parca = std::min<std::uint64_t>(kalan, static_cast<std::uint64_t>(std::max<std::int64_t>(kadar, 1)));
      }
    }
    gunler[tarih_yaz(*gun)] += parca;
    kalan -= parca;
    if (kalan > 0) simdi_ms += static_cast<std::int64_t>(parca) * 1000;
  }

  auto& cihaz = cihazlar[std::string(acik)];
  auto oturum = oturum_ms.value_or(baslangic_ms);
  // A part continues the last session only when `oturum_ms` is given, differs from this part's
  // start, and equals the recorded `son`. Otherwise `son_sure` restarts at this part's seconds.
  bool devam = oturum != baslangic_ms && cihaz.son == oturum;
  // `son` holds the session's own start, not this part's start, so later parts can keep matching
  // it.
  cihaz.son = oturum;
  cihaz.son_sure = devam ? cihaz.son_sure + saniye : saniye;
  cihaz.toplam += saniye;
  return true;
}

ortak::Sonuc<Kayit> kayit_oku(std::string_view metin) { return ortak::json::metinden_oku<Kayit>(metin); }

std::string kayit_metni(const Kayit& kayit) { return ortak::json::dosya_metni(ortak::json::yaz(kayit)); }

KullanimDeposu KullanimDeposu::yukle(ortak::DosyaYeri yol) {
  KullanimDeposu d(std::move(yol));
  // When the read fails, `kayit_` stays empty.
  if (auto kayit = d.dosya_.oku(kayit_oku, "kullanım kayıtları boş başladı")) d.kayit_ = std::move(*kayit);
  return d;
}

void KullanimDeposu::ekle(std::string_view acik, std::uint64_t baslangic_ms, std::uint64_t saniye,
                          std::optional<std::uint64_t> oturum_ms) {
  // A refused session writes nothing. The write's result is discarded, and the in-memory record
  // still holds the session.
  if (!kayit_.ekle(acik, baslangic_ms, saniye, oturum_ms)) return;
  (void)dosya_.yaz(kayit_metni(kayit_));
}

}  // namespace app
