#pragma once
// Starts the test-only program `baglanti-seli` (its modes are in baglanti_seli_main.cpp): another
// local program's connections, run as this user or as another.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "ortak/hata.hpp"
#include "ortak/test/alt_surec.hpp"

namespace sistem::test {

// The user the other program runs as: nobody.
inline constexpr uid_t BASKA_KULLANICI = 65534;

// Why another user's program cannot be run here (it needs root and setpriv); none when it can.
std::optional<std::string> baska_kullanici_engeli();

// Starts it with `argumanlar` (the mode, host, port, ...), as `kullanici` when given (through
// setpriv, with that user's group and no other), and waits for its "hazir". Ends with the result
// (the destructor kills it) or with the test process.
ortak::Sonuc<ortak::test::AltSurec> baglanti_seli(const std::vector<std::string>& argumanlar,
                                                  std::optional<uid_t> kullanici = std::nullopt);

}  // namespace sistem::test
