#include "ortak/test/kaynak.hpp"

namespace ortak::test {

std::filesystem::path kaynak_yolu(std::string_view goreli) {
  // Set by the build: the tests may run from any folder, and no variable needs to be set for them.
  return std::filesystem::path(KAYNAK_KOKU) / goreli;
}

}  // namespace ortak::test
