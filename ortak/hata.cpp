/*
 * Turns an errno value into the generic error category's text.
 */
#include "ortak/hata.hpp"

#include <system_error>

namespace ortak {

std::string sistem_hatasi(int hata_no) { return std::generic_category().message(hata_no); }

}  // namespace ortak
