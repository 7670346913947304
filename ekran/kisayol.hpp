#pragma once
// Shortcut commands from the peer become ordinary scan-code key events.
#include <cstdint>
#include <vector>

#include "ekran/mesaj.hpp"

namespace ekran {

struct TusVurusu {
  std::uint16_t tarama = 0;  // set-1 scan code
  bool genis = false;        // extended key
  bool operator==(const TusVurusu&) const = default;
};

// The strokes of a command in press order. On a Windows host (mac_host false) `ctrl_komut` changes nothing.
std::vector<TusVurusu> kisayol_tuslari(KisayolKomutu komut, bool mac_host, bool ctrl_komut);

// One press per stroke in order, then one release per stroke in reverse order.
std::vector<girdi::Tus> kisayol_olaylari(KisayolKomutu komut, bool mac_host, bool ctrl_komut);

}  // namespace ekran
