/*
 * Turns a path's native form into page text through ortak::utf8_kayipli.
 */
#include "app/host/yol_metni.hpp"

#include "ortak/utf8.hpp"

namespace app {

std::string yol_metni(const std::filesystem::path& yol) { return ortak::utf8_kayipli(yol.native()); }

}  // namespace app
