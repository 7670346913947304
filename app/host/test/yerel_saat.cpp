/*
 * Pins TZ for a test and turns local wall times into Unix milliseconds through mktime, under the
 * zone chosen by bolge.
 */
#include "app/host/test/yerel_saat.hpp"

#include <cstdlib>
#include <ctime>

namespace app::test {

void YerelSaat::SetUp() { tz_.emplace("TZ"); }

void YerelSaat::TearDown() {
  tz_.reset();
  // tzset makes the C library reread the restored TZ.
  tzset();
}

void YerelSaat::bolge(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

std::uint64_t YerelSaat::yerel_ms(Yerel y) {
  std::tm t{};
  t.tm_year = y.yil - 1900;
  t.tm_mon = y.ay - 1;
  t.tm_mday = y.gun;
  t.tm_hour = y.saat;
  t.tm_min = y.dakika;
  t.tm_sec = y.saniye;
  // -1 lets mktime choose between the two readings of a repeated hour.
  t.tm_isdst = y.yaz_saati;
  return static_cast<std::uint64_t>(std::mktime(&t)) * 1000 + static_cast<std::uint64_t>(y.ms);
}

}  // namespace app::test
