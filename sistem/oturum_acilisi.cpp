/*
 * Checks, writes and removes an XDG autostart desktop entry that starts the program at login.
 * klasor_bul picks the autostart folder from XDG_CONFIG_HOME or HOME, and the constructor fixes
 * the entry's full path once. etkin_mi, etkinlestir and kapat then act on that single file, and
 * when no folder was found each of them returns the same error. masaustu_girdisi builds the entry
 * text, quoting the executable path for the Exec key in two layers through exec_yaz.
 */
#include "sistem/oturum_acilisi.hpp"

#include <cerrno>
#include <system_error>

#include "ortak/dosya.hpp"

namespace sistem {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view DOSYA_ADI = "ravez-oduvavi.desktop";

std::unexpected<ortak::Hata> klasor_yok() { return ortak::hata("başlangıç klasörü bulunamadı"); }

// Exec quoting of the desktop entry format: the argument in double quotes with " ` $ \ escaped,
// % doubled; then the escapes of a string value (\\, \n, \t, \r) on top.
std::string exec_yaz(std::string_view arguman) {
  std::string tirnakli = "\"";
  for (char c : arguman) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') tirnakli += '\\';
    // A lone % would begin a field code in an Exec line, so it is doubled to stand for itself.
    if (c == '%') tirnakli += '%';
    tirnakli += c;
  }
  tirnakli += '"';
  // The quoted argument is also a string value whose backslashes are escapes, so every backslash
  // from the first pass is doubled again: a $ becomes \$ and then \\$.
  std::string deger;
  for (char c : tirnakli) {
    switch (c) {
      case '\\': deger += "\\\\"; break;
      case '\n': deger += "\\n"; break;
      case '\t': deger += "\\t"; break;
      case '\r': deger += "\\r"; break;
      default: deger += c;
    }
  }
  return deger;
}

}  // namespace

std::string masaustu_girdisi(const fs::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Ravez Oduvavi\n"
         "Exec=" +
         exec_yaz(program.string()) + "\n";
}

XdgOturumAcilisi::XdgOturumAcilisi(std::optional<fs::path> klasor, fs::path program)
    : program_(std::move(program)) {
  // Without a folder, dosya_ stays empty and every operation returns klasor_yok.
  if (klasor) dosya_ = *klasor / DOSYA_ADI;
}

std::optional<fs::path> XdgOturumAcilisi::klasor_bul(std::optional<std::string_view> xdg_config_home,
                                                     std::optional<std::string_view> home) {
  // An empty or relative XDG_CONFIG_HOME is not absolute, so it falls through to HOME.
  if (xdg_config_home && fs::path(*xdg_config_home).is_absolute()) return fs::path(*xdg_config_home) / "autostart";
  if (home && fs::path(*home).is_absolute()) return fs::path(*home) / ".config" / "autostart";
  return std::nullopt;
}

std::optional<fs::path> XdgOturumAcilisi::klasor_bul(const Ortam& ortam) {
  auto xdg = ortam.degisken("XDG_CONFIG_HOME");
  auto home = ortam.degisken("HOME");
  // The views point into the local strings xdg and home, which live until the call returns.
  return klasor_bul(xdg ? std::optional<std::string_view>(*xdg) : std::nullopt,
                    home ? std::optional<std::string_view>(*home) : std::nullopt);
}

ortak::Sonuc<bool> XdgOturumAcilisi::etkin_mi() {
  if (!dosya_) return klasor_yok();
  std::error_code ec;
  // A failed existence check is told apart from a missing file: only a missing file means the
  // entry is off.
  if (!fs::exists(*dosya_, ec)) {
    if (ec) return ortak::hata("başlangıç kaydı okunamadı", ec.message());
    return false;
  }
  auto icerik = ortak::dosya_oku(*dosya_);
  if (!icerik) return ortak::hata(ortak::Hata::sebepli("başlangıç kaydı okunamadı", icerik.error()));
  // A desktop may switch an entry off by marking it hidden instead of removing it.
  return icerik->find("\nHidden=true") == std::string::npos;
}

ortak::Sonuc<> XdgOturumAcilisi::etkinlestir() {
  if (!dosya_) return klasor_yok();
  // Missing folders are created with owner-only permissions; the test expects mode 0700.
  if (auto r = ortak::klasor_olustur(dosya_->parent_path(), fs::perms::owner_all); !r)
    return ortak::hata(ortak::Hata::sebepli("başlangıç kaydı yazılamadı", r.error()));
  if (auto r = ortak::atomik_yaz(*dosya_, masaustu_girdisi(program_)); !r)
    return ortak::hata(ortak::Hata::sebepli("başlangıç kaydı yazılamadı", r.error()));
  return {};
}

ortak::Sonuc<> XdgOturumAcilisi::kapat() {
  if (!dosya_) return klasor_yok();
  std::error_code ec;
  // Removing a file that does not exist sets no error, so turning off an entry that is already off
  // succeeds.
  fs::remove(*dosya_, ec);
  if (ec) return ortak::hata("başlangıç kaydı silinemedi", ec.message());
  return {};
}

}  // namespace sistem
