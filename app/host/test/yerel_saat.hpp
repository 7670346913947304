#pragma once
// Tests under a fixed local time zone.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ortak/test/ortam_degiskeni.hpp"

namespace app::test {

// Restores the previous time zone after the test.
class YerelSaat : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A POSIX TZ string such as "UTC0" or "EST5EDT,M3.2.0,M11.1.0".
  static void bolge(const char* tz);

  // A local wall time; `yaz_saati` picks one of two readings of an hour that occurs twice.
  struct Yerel {
    int yil, ay, gun, saat, dakika, saniye = 0, ms = 0, yaz_saati = -1;
  };
  static std::uint64_t yerel_ms(Yerel y);

 private:
  std::optional<ortak::test::OrtamDegiskeni> tz_;
};

}  // namespace app::test
