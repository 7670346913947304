/*
 * Maps Windows-style paths onto local directories and answers the host's environment questions:
 * variables, temporary folder, process id. When a simulated machine `makine_` is set, path mapping
 * and folder opening go to it; otherwise paths are mapped lexically under an empty root and folder
 * opening fails.
 */
#include "sistem/ortam.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <cstdlib>

#include "ortak/dosya.hpp"
#include "ortak/utf8.hpp"
#include "sistem/simule_makine.hpp"

namespace sistem {

namespace fs = std::filesystem;

fs::path windows_yolu_esle(const fs::path& kok, std::string_view yol) {
  fs::path sonuc = kok;
  // A drive letter becomes an uppercase directory, and "." and ".." parts are dropped, not
  // resolved: kok "/k" with "c:\a\..\b" gives "/k/C/a/b".
  if (yol.size() >= 2 && yol[1] == ':' && std::isalpha(static_cast<unsigned char>(yol[0]))) {
    sonuc /= std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(yol[0]))));
    yol.remove_prefix(2);
  }
  while (!yol.empty()) {
    auto son = yol.find_first_of("\\/");
    auto parca = yol.substr(0, son);
    if (!parca.empty() && parca != "." && parca != "..") sonuc /= std::string(parca);
    if (son == std::string_view::npos) break;
    yol.remove_prefix(son + 1);
  }
  return sonuc;
}

// Splits at the last separator of either kind: "a\b/c" gives "a\b" and "c"; with no separator, the
// directory part is empty.
std::pair<std::string_view, std::string_view> windows_yolu_ayir(std::string_view yol) {
  auto ayrac = yol.find_last_of("\\/");
  if (ayrac == std::string_view::npos) return {{}, yol};
  return {yol.substr(0, ayrac), yol.substr(ayrac + 1)};
}

std::optional<std::string> SistemOrtami::degisken(std::string_view ad) const {
  const char* d = std::getenv(std::string(ad).c_str());
  // Windows always sets the computer's name; here the host name stands in when nobody set it.
  std::array<char, 256> makine{};
  // The zeroed array and size minus one keep the name NUL-terminated; an empty host name is not
  // used.
  if (!d && ad == "COMPUTERNAME" && ::gethostname(makine.data(), makine.size() - 1) == 0 && makine[0]) d = makine.data();
  // A value that is not valid UTF-8 counts as unset.
  if (!d || !ortak::utf8_gecerli(d)) return std::nullopt;
  return std::string(d);
}

fs::path SistemOrtami::gecici_klasor() const { return ortak::gecici_klasor(); }

fs::path SistemOrtami::yerel_yol(std::string_view windows_yolu) const {
  return makine_ ? makine_->yerel_yol(windows_yolu) : windows_yolu_esle({}, windows_yolu);
}

ortak::Sonuc<ortak::Tanimlayici> SistemOrtami::windows_klasoru_ac(std::string_view windows_yolu, bool olustur) const {
  if (!makine_) return ortak::hata(ortak::sistem_hatasi(ENOENT));
  return makine_->windows_klasoru_ac(windows_yolu, olustur);
}

std::uint32_t SistemOrtami::surec_no() const { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace sistem
