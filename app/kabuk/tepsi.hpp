#pragma once
// The tray: the icon "ana" with its menu, the status line and tooltip that follow the status, and
// `durum_yay`, the one way the back end tells the pages and the tray that something changed.
#include <optional>
#include <string>
#include <vector>

#include "app/host/durum.hpp"
#include "app/kabuk/kabuk.hpp"
#include "masaustu/tepsi.hpp"
#include "masaustu/uygulama.hpp"

namespace app {

inline constexpr std::string_view TEPSI_KIMLIGI = "ana";
inline constexpr std::string_view DURUM_OLAYI = "durum";

// The seven entries of the tray menu, in order.
std::vector<masaustu::MenuOgesiAyari> tepsi_menusu();
// Builds the menu, keeps its two changing entries in the shell, and builds the tray icon with the
// idle image. Error: the first failure (an entry, the menu, the image, the icon).
ortak::Sonuc<> tepsi_kur(Kabuk& kabuk, masaustu::Uygulama& uygulama);

// A left click released on the icon toggles the tray panel; every other icon event does nothing.
void tepsi_tiklandi(Kabuk& kabuk, masaustu::Uygulama& uygulama, const masaustu::TepsiOlayi& olay);
// A menu entry was chosen: open a window, disconnect every device, or quit.
void menu_secildi(Kabuk& kabuk, masaustu::Uygulama& uygulama, const std::string& id);

// The status snapshot with the start-at-login state of the moment.
Durum durum_al(const Kabuk& kabuk);
// Builds the snapshot on the calling thread, sends it to every page as "durum" and posts the tray
// update to the main thread. Any thread.
void durum_yay(const Kabuk& kabuk, masaustu::Uygulama& uygulama);
// On the main thread: the tray follows one snapshot's parts.
void tepsi_guncelle(const Kabuk& kabuk, masaustu::Uygulama& uygulama, const std::vector<BagliCihaz>& baglilar,
                    const std::optional<BagliCihaz>& bagli, const std::optional<std::string>& hata,
                    const std::optional<std::string>& yeni_surum);

// The status line of the menu's first entry. A restart that failed is told before anything else.
std::string durum_satiri(const std::vector<BagliCihaz>& baglilar, const std::optional<BagliCihaz>& bagli,
                         const std::optional<std::string>& hata, bool yeniden_baslatilamadi = false);
// The icon's tooltip.
std::string ipucu_metni(const std::vector<BagliCihaz>& baglilar, const std::optional<BagliCihaz>& bagli,
                        const std::optional<std::string>& yeni_surum);

}  // namespace app
