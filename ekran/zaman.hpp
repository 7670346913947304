#pragma once
// The host's wall clock as the wire carries it.
#include <cstdint>

#include "ortak/saat.hpp"

namespace ekran {

// Unix time in microseconds from the precise wall clock; 0 when the clock reads before 1970.
std::uint64_t simdi_mikrosaniye(const ortak::Saat& saat = ortak::SistemSaati::ortak());

}  // namespace ekran
