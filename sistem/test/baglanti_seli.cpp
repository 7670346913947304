/*
 * Starts the program at BAGLANTI_SELI, either directly or through setpriv under another uid when
 * one is given, and returns only once its first output line reads "hazir".
 */
#include "sistem/test/baglanti_seli.hpp"

#include <unistd.h>

#include <filesystem>

namespace sistem::test {

namespace {
constexpr const char* SETPRIV = "/usr/bin/setpriv";
}

// Changing the uid through setpriv needs root, so both conditions are checked before any start.
std::optional<std::string> baska_kullanici_engeli() {
  if (::geteuid() != 0) return "başka bir kullanıcının programı yalnız root olarak çalıştırılabilir";
  if (!std::filesystem::exists(SETPRIV)) return "setpriv yok";
  return std::nullopt;
}

ortak::Sonuc<ortak::test::AltSurec> baglanti_seli(const std::vector<std::string>& argumanlar,
                                                  std::optional<uid_t> kullanici) {
  std::string program = BAGLANTI_SELI;
  std::vector<std::string> a;
  if (kullanici) {
    if (auto engel = baska_kullanici_engeli()) return ortak::hata(*engel);
    program = SETPRIV;
    // Real and effective uid and gid are set to the same number and the supplementary groups are
    // cleared. "--" ends setpriv's own options.
    a = {"--reuid=" + std::to_string(*kullanici), "--regid=" + std::to_string(*kullanici), "--clear-groups", "--",
         BAGLANTI_SELI};
  }
  a.insert(a.end(), argumanlar.begin(), argumanlar.end());
  auto s = ortak::test::AltSurec::baslat(program, a, ortak::test::AltSurec::Cikti::Oku);
  if (!s) return ortak::hata(s.error());
  // Any first line other than "hazir" counts as a failed start.
  if (s->satir_oku() != "hazir") return ortak::hata("baglanti-seli başlamadı");
  return s;
}

}  // namespace sistem::test
