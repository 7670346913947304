/*
 * Gives the tool folder fixed at build time through ARAC_KLASORU.
 */
#include "sistem/test/arac_klasoru.hpp"

namespace sistem::test {

std::filesystem::path arac_klasoru() { return ARAC_KLASORU; }

}  // namespace sistem::test
