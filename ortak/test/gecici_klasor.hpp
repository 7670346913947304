#pragma once
// A folder of its own for one test.
#include <filesystem>

namespace ortak::test {

// A folder no other test (or test process) uses; removed with everything in it by the destructor.
class GeciciKlasor {
 public:
  GeciciKlasor();
  ~GeciciKlasor();
  GeciciKlasor(const GeciciKlasor&) = delete;
  GeciciKlasor& operator=(const GeciciKlasor&) = delete;
  const std::filesystem::path& yol() const { return yol_; }

 private:
  std::filesystem::path yol_;
};

}  // namespace ortak::test
