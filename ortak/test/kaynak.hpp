#pragma once
// Files of the checkout that tests read (scripts, tables), wherever the test runs from.
#include <filesystem>
#include <string_view>

namespace ortak::test {

// `goreli` (a path from the checkout's root, such as "testdata/x.json") as an absolute path in the
// checkout the tests were built from.
std::filesystem::path kaynak_yolu(std::string_view goreli);

}  // namespace ortak::test
