#pragma once
// Where the build puts the stand-in tools.
#include <filesystem>

namespace sistem::test {

// The folder of the stand-in tools of the build.
std::filesystem::path arac_klasoru();

}  // namespace sistem::test
