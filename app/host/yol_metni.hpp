#pragma once
// Paths as the pages see them: text, with bytes that are not valid UTF-8 replaced by U+FFFD.
#include <filesystem>
#include <string>

namespace app {

// The whole path.
std::string yol_metni(const std::filesystem::path& yol);

}  // namespace app
