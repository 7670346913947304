/*
 * Gives a path as UTF-8 text through ortak::utf8_kayipli, either whole or only its last named
 * component.
 */
#include "app/yol_metni.hpp"

#include "ortak/utf8.hpp"

namespace app {

std::string yol_metni(const std::filesystem::path& yol) { return ortak::utf8_kayipli(yol.native()); }

std::string son_bilesen(const std::filesystem::path& yol) {
  std::filesystem::path son;
  for (auto& p : yol) {
    if (p.empty() || p == ".") continue;
    son = p;
  }
  // An empty path also ends here, since an empty son equals its own empty root path.
  if (son == ".." || son == son.root_path()) return "";
  return ortak::utf8_kayipli(son.native());
}

}  // namespace app
