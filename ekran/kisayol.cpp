/*
 * Turns a shortcut command from the peer into key events for this host. kisayol_tuslari maps each
 * command to a fixed list of set-1 scan-code strokes, ignoring both platform flags.
 * kisayol_olaylari expands that list into presses followed by releases in reverse order, so
 * modifiers wrap the key.
 */
#include "ekran/kisayol.hpp"

namespace ekran {

namespace {
// Both modifiers are non-extended strokes and are always pressed first in the command's list.
constexpr TusVurusu CTRL{0x1D, false};
constexpr TusVurusu ALT{0x38, false};
constexpr TusVurusu tus(std::uint16_t t) { return {t, false}; }
}  // namespace

std::vector<TusVurusu> kisayol_tuslari(KisayolKomutu komut, bool /*mac_host*/, bool /*ctrl_komut*/) {
  // Only a Mac host would swap the modifier; this host always uses Ctrl.
  switch (komut) {
    case KisayolKomutu::Kopyala: return {CTRL, tus(0x2E)};
    case KisayolKomutu::Kes: return {CTRL, tus(0x2D)};
    case KisayolKomutu::Yapistir: return {CTRL, tus(0x2F)};
    case KisayolKomutu::GeriAl: return {CTRL, tus(0x2C)};
    case KisayolKomutu::Yinele: return {CTRL, tus(0x15)};
    case KisayolKomutu::TumunuSec: return {CTRL, tus(0x1E)};
    case KisayolKomutu::Kaydet: return {CTRL, tus(0x1F)};
    case KisayolKomutu::Bul: return {CTRL, tus(0x21)};
    case KisayolKomutu::Kapat: return {CTRL, tus(0x11)};
    case KisayolKomutu::Kacis: return {tus(0x01)};
    // Sil is the only command whose stroke sets the extended flag.
    case KisayolKomutu::Sil: return {TusVurusu{0x53, true}};
    case KisayolKomutu::UygulamaGecis: return {ALT, tus(0x0F)};
    case KisayolKomutu::Giris: return {tus(0x1C)};
  }
  // A value outside the listed commands gives no strokes, and so kisayol_olaylari produces no
  // events.
  return {};
}

std::vector<girdi::Tus> kisayol_olaylari(KisayolKomutu komut, bool mac_host, bool ctrl_komut) {
  auto vuruslar = kisayol_tuslari(komut, mac_host, ctrl_komut);
  std::vector<girdi::Tus> olaylar;
  olaylar.reserve(vuruslar.size() * 2);
  for (auto& v : vuruslar) olaylar.push_back({v.tarama, v.genis, true});
  // For Kopyala this gives press CTRL, press 0x2E, release 0x2E, release CTRL: four events, the
  // amount reserved above.
  for (auto it = vuruslar.rbegin(); it != vuruslar.rend(); ++it) olaylar.push_back({it->tarama, it->genis, false});
  return olaylar;
}

}  // namespace ekran
