#pragma once
// The tray menu as the desktop's menu protocol (com.canonical.dbusmenu) sees it: numbered items
// with their properties under a root item 0, and what changed between two versions of the menu.
// Pure: the bus side (sni/oge.cpp) writes these values into messages.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "masaustu/tepsi.hpp"

namespace masaustu::sni {

// A property value: b, s or aas on the bus.
using OzellikDegeri = std::variant<bool, std::string, std::vector<std::vector<std::string>>>;
using Ozellikler = std::map<std::string, OzellikDegeri>;

struct DbusOgesi {
  std::int32_t id = 0;
  std::string kimlik;  // the framework's entry id; empty for a separator
  bool ayirici = false;
  bool etkin = false;
  Ozellikler ozellikler;
  bool operator==(const DbusOgesi&) const = default;
};

// The root's children in order; entry i of the framework's menu is item i + 1, so a number stays
// with its entry for the menu's life.
struct DbusMenusu {
  std::vector<DbusOgesi> ogeler;
  // The item with this number; the root (0) is not among them.
  const DbusOgesi* bul(std::int32_t id) const;
  bool operator==(const DbusMenusu&) const = default;
};

inline constexpr std::int32_t KOK = 0;

DbusMenusu dbus_menusu(const std::vector<MenuOgesiAyari>& ogeler);
// The root item's own properties.
Ozellikler kok_ozellikleri();

// A label as the protocol reads it: an underscore marks a mnemonic, so a literal one is doubled.
std::string etiket(std::string_view metin);
// "CmdOrCtrl+Q" as the protocol's key list [["Control", "q"]]; none for a text it cannot say.
std::optional<std::vector<std::vector<std::string>>> kisayol(std::string_view hizlandirici);

struct MenuFarki {
  // The items or their order changed: the host must read the layout again.
  bool duzen = false;
  // Otherwise: the properties that changed or came, per item, and the names of those that went.
  std::vector<std::pair<std::int32_t, Ozellikler>> degisen;
  std::vector<std::pair<std::int32_t, std::vector<std::string>>> giden;
  bool bos() const { return !duzen && degisen.empty() && giden.empty(); }
};
MenuFarki fark(const DbusMenusu& eski, const DbusMenusu& yeni);

// The properties of `o` that `adlar` asks for; all of them when `adlar` is empty.
Ozellikler sec(const Ozellikler& o, const std::vector<std::string>& adlar);

}  // namespace masaustu::sni
