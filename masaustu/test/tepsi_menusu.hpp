#pragma once
// The tray menu the program shows, as the tray tests' fixture.
#include <vector>

#include "masaustu/tepsi.hpp"

namespace masaustu::test {

// Status line, disconnect, add device, settings and quit, with their two separators.
inline std::vector<MenuOgesiAyari> yedi_oge() {
  return {
      {.id = "durum", .metin = "Bağlı cihaz yok", .etkin = false},
      {.id = "kes", .metin = "Bağlantıyı Kes", .etkin = false},
      {.ayirici = true},
      {.id = "cihaz-ekle", .metin = "Cihaz Ekle…"},
      {.id = "ayarlar", .metin = "Ayarlar…", .hizlandirici = "CmdOrCtrl+,"},
      {.ayirici = true},
      {.id = "cik", .metin = "Ravez Oduvavi’den Çık", .hizlandirici = "CmdOrCtrl+Q"},
  };
}

}  // namespace masaustu::test
