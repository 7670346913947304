#include "ortak/test/gecici_klasor.hpp"

#include <unistd.h>

#include <atomic>
#include <random>

#include <fmt/format.h>

#include "ortak/dosya.hpp"

namespace ortak::test {

namespace fs = std::filesystem;

GeciciKlasor::GeciciKlasor() {
  static std::atomic<int> sayac{0};
  // The process id, a counter within the process and a random word keep names apart across
  // processes and across folders made in one process.
  yol_ = fs::temp_directory_path() / fmt::format("ravez-test-{}-{}-{:08x}", ::getpid(), sayac++, std::random_device{}());
  fs::create_directories(yol_);
}

GeciciKlasor::~GeciciKlasor() { (void)agaci_sil(yol_); }

}  // namespace ortak::test
