/*
 * Makes a fresh, mutable settings value that holds the struct's default member values.
 */
#include "ekran/tasima/tasima_ayari.hpp"

namespace ekran::tasima {

std::shared_ptr<TasimaAyari> tasima_ayari() { return std::make_shared<TasimaAyari>(); }

}  // namespace ekran::tasima
