#pragma once
// The access list of the framework's own operations: the framework's permission definitions, the
// program's one capability, and the table that resolving the capability yields, which the bridge
// consults on every operation a page asks for. The program's commands are not subject to it.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ortak/hata.hpp"

namespace masaustu {

// A window label pattern: `*` any run of characters, `?` one character, `[…]` a class (as fnmatch
// reads it); everything else matches itself. An unclosed class does not compile.
class Desen {
 public:
  static ortak::Sonuc<Desen> derle(std::string desen);
  bool eslesir(std::string_view etiket) const;
  const std::string& metin() const { return desen_; }

 private:
  explicit Desen(std::string d) : desen_(std::move(d)) {}
  std::string desen_;
};

// The framework's definitions: permission sets made of other permission identifiers, and allowing
// permissions made of operation names ("window|show").
struct IzinTanimlari {
  std::map<std::string, std::vector<std::string>> kumeler;
  std::map<std::string, std::vector<std::string>> izinler;
};

// The definitions of the framework's command groups (app, event, image, menu, path, resource, tray,
// webview, window) with their default sets, the core default set, and those of the start-at-login,
// file-dialog and updater plug-ins.
const IzinTanimlari& cerceve_izin_tanimlari();

struct Yetenek {
  std::string kimlik;
  std::vector<std::string> pencereler;  // label patterns
  std::vector<std::string> izinler;     // permission identifiers
  bool yalniz_yerel = true;             // granted to the embedded pages only
};

// The program's one capability: the windows `ayarlar`, `cihaz-ekle`, `menu` and `yenilikler`, the
// core default set and six window permissions.
Yetenek program_yetenegi();

// The resolved table: allowed operation name to the window patterns it is granted for.
class IzinTablosu {
 public:
  // Allowed when the operation has an entry, one of its patterns matches the label, and the page
  // is one of the embedded pages.
  bool izinli_mi(std::string_view islem, std::string_view etiket, bool yerel_sayfa = true) const;
  std::size_t boyut() const { return girdiler_.size(); }
  std::vector<std::string> islemler() const;

 private:
  friend ortak::Sonuc<IzinTablosu> izinleri_coz(const IzinTanimlari&, const std::vector<Yetenek>&);
  struct Girdi {
    std::vector<Desen> pencereler;
    bool yalniz_yerel = true;
  };
  std::map<std::string, std::vector<Girdi>, std::less<>> girdiler_;
};

// Expands each capability's identifiers down to operation names. An identifier that is defined
// nowhere, or a window pattern that does not compile, is an error.
ortak::Sonuc<IzinTablosu> izinleri_coz(const IzinTanimlari& tanimlar, const std::vector<Yetenek>& yetenekler);

}  // namespace masaustu
