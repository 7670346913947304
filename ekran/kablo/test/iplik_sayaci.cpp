/*
 * Counts live threads named kablo-oku or kablo-yaz by reading each task's comm file under
 * /proc/self/task; a directory that cannot be opened sets ec and yields 0 instead of throwing.
 */
#include "ekran/kablo/test/iplik_sayaci.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include "ortak/test/bekle.hpp"

namespace ekran::kablo::test {

std::size_t kablo_iplikleri() {
  std::size_t n = 0;
  std::error_code ec;
  for (auto& g : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream f(g.path() / "comm");
    std::string ad;
    if (std::getline(f, ad) && (ad == "kablo-oku" || ad == "kablo-yaz")) ++n;
  }
  return n;
}

bool kablo_iplikleri_bekle(std::size_t n) {
  return ortak::test::bekle([n] { return kablo_iplikleri() == n; });
}

}  // namespace ekran::kablo::test
