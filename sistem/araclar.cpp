/*
 * Runs the simulated tool named `arac` on the machine whose folder the environment variable gives,
 * passing the arguments after argv[0]; an unset or empty variable, or an unknown tool, prints to
 * standard error and returns 1.
 */
#include "sistem/araclar.hpp"

#include <cstdlib>
#include <iostream>
#include <vector>

namespace sistem {

int arac_calistir(std::string_view arac, int argc, char** argv) {
  const char* klasor = std::getenv(SimuleMakine::ORTAM_DEGISKENI);
  if (!klasor || !*klasor) {
    std::cerr << arac << ": " << SimuleMakine::ORTAM_DEGISKENI << " tanımlı değil; hangi makinede çalışılacağı bilinmiyor\n";
    return 1;
  }
  SimuleMakine makine(klasor);
  std::vector<std::string> argumanlar(argv + 1, argv + argc);
  if (arac == "schtasks") return schtasks_araci(makine, argumanlar, std::cout, std::cerr);
  if (arac == "pnputil") return pnputil_araci(makine, argumanlar, std::cout, std::cerr);
  std::cerr << arac << ": bilinmeyen araç\n";
  return 1;
}

}  // namespace sistem
