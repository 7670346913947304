/*
 * Passes the given clock's Unix microsecond reading through unchanged.
 */
#include "ekran/zaman.hpp"

namespace ekran {

std::uint64_t simdi_mikrosaniye(const ortak::Saat& saat) { return saat.unix_us(); }

}  // namespace ekran
