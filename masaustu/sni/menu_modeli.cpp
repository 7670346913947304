/*
 * Turns the framework's menu entries into dbusmenu items and reports what changed between two such
 * menus. Items are numbered by position from 1, separators get only a type property, and labels
 * and accelerators are translated into the protocol's label escaping and key lists. fark compares
 * numbering, separator flags and entry ids first; any difference there means a full layout read,
 * otherwise it lists the property changes per item. sec filters a property map for the bus
 * handlers.
 */
#include "masaustu/sni/menu_modeli.hpp"

#include <algorithm>
#include <cctype>

namespace masaustu::sni {

namespace {

// Several spellings collapse to one protocol modifier name; the comparison is case-sensitive, and
// any other text is not a modifier.
std::optional<std::string> degistirici(std::string_view s) {
  if (s == "CmdOrCtrl" || s == "CommandOrControl" || s == "Ctrl" || s == "Control") return "Control";
  if (s == "Alt" || s == "Option") return "Alt";
  if (s == "Shift") return "Shift";
  if (s == "Super" || s == "Cmd" || s == "Command" || s == "Meta") return "Super";
  return std::nullopt;
}

// The key's X keysym name, as the host's toolkit looks it up.
std::optional<std::string> tus(std::string_view s) {
  // A single letter or digit is lowercased ("Q" becomes "q", "7" stays "7"). "F" followed by one
  // or two digits ("F4", "F12") is kept as written. Names such as "Plus" give none.
  if (s.size() == 1 && std::isalnum(static_cast<unsigned char>(s[0])))
    return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(s[0]))));
  if (s == ",") return "comma";
  if (s == ".") return "period";
  if (s.size() >= 2 && s.size() <= 3 && s[0] == 'F' &&
      std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::string(s);
  return std::nullopt;
}

}  // namespace

const DbusOgesi* DbusMenusu::bul(std::int32_t id) const {
  // Item id is position + 1, so id 1 is ogeler[0]. The root 0, negative numbers and numbers past
  // the end give nullptr, and the negative check comes before the unsigned cast.
  if (id < 1 || static_cast<std::size_t>(id) > ogeler.size()) return nullptr;
  return &ogeler[static_cast<std::size_t>(id) - 1];
}

std::string etiket(std::string_view metin) {
  std::string s;
  s.reserve(metin.size());
  for (char c : metin) {
    // Each underscore is emitted twice: "a_b" becomes "a__b".
    if (c == '_') s += '_';
    s += c;
  }
  return s;
}

std::optional<std::vector<std::vector<std::string>>> kisayol(std::string_view h) {
  std::vector<std::string> parcalar;
  while (!h.empty()) {
    // Splitting "Ctrl+Shift+." gives "Ctrl", "Shift", ".". A trailing '+', as in "CmdOrCtrl+",
    // leaves "CmdOrCtrl" as the last piece, which tus then refuses as a key.
    auto arti = h.find('+', 1);  // "Ctrl++" is not said; a leading '+' is the key itself
    parcalar.emplace_back(h.substr(0, arti));
    h = arti == std::string_view::npos ? std::string_view{} : h.substr(arti + 1);
  }
  // Only an empty text gives no pieces.
  if (parcalar.empty()) return std::nullopt;
  std::vector<std::string> liste;
  // Every piece but the last must be a modifier; a single unknown one, as in "Hyper+Q", refuses
  // the whole text.
  for (std::size_t i = 0; i + 1 < parcalar.size(); ++i) {
    auto d = degistirici(parcalar[i]);
    if (!d) return std::nullopt;
    liste.push_back(*d);
  }
  auto t = tus(parcalar.back());
  if (!t) return std::nullopt;
  liste.push_back(*t);
  // The protocol's shortcut is a list of key combinations; only one is ever produced.
  return std::vector<std::vector<std::string>>{std::move(liste)};
}

DbusMenusu dbus_menusu(const std::vector<MenuOgesiAyari>& ogeler) {
  DbusMenusu m;
  // Separators take a number too, so numbers follow positions in the framework's list.
  std::int32_t id = 0;
  for (auto& o : ogeler) {
    DbusOgesi d;
    d.id = ++id;
    d.ayirici = o.ayirici;
    if (o.ayirici) {
      d.ozellikler["type"] = std::string("separator");
    } else {
      d.kimlik = o.id;
      d.etkin = o.etkin;
      d.ozellikler["label"] = etiket(o.metin);
      d.ozellikler["enabled"] = o.etkin;
      // An accelerator that cannot be expressed is left out, and the entry is still shown without
      // a shortcut.
      if (o.hizlandirici)
        if (auto k = kisayol(*o.hizlandirici)) d.ozellikler["shortcut"] = std::move(*k);
    }
    m.ogeler.push_back(std::move(d));
  }
  return m;
}

Ozellikler kok_ozellikleri() { return {{"children-display", std::string("submenu")}}; }

MenuFarki fark(const DbusMenusu& eski, const DbusMenusu& yeni) {
  MenuFarki f;
  // The layout counts as the same only with equal length and, position by position, the same
  // number, separator flag and entry id. Label and enabled changes are left to the property
  // comparison below.
  bool ayni_duzen = eski.ogeler.size() == yeni.ogeler.size() &&
                    std::equal(eski.ogeler.begin(), eski.ogeler.end(), yeni.ogeler.begin(),
                               [](const DbusOgesi& a, const DbusOgesi& b) {
                                 return a.id == b.id && a.ayirici == b.ayirici && a.kimlik == b.kimlik;
                               });
  if (!ayni_duzen) {
    f.duzen = true;
    return f;
  }
  for (std::size_t i = 0; i < yeni.ogeler.size(); ++i) {
    auto& e = eski.ogeler[i].ozellikler;
    auto& y = yeni.ogeler[i].ozellikler;
    Ozellikler degisen;
    std::vector<std::string> giden;
    // New or changed names go into degisen with the new value, and names found only in the old
    // item go into giden. Example: enabled false → true gives degisen {"enabled": true} for that
    // item.
    for (auto& [ad, deger] : y) {
      auto it = e.find(ad);
      if (it == e.end() || it->second != deger) degisen.emplace(ad, deger);
    }
    for (auto& [ad, deger] : e)
      if (!y.contains(ad)) giden.push_back(ad);
    if (!degisen.empty()) f.degisen.emplace_back(yeni.ogeler[i].id, std::move(degisen));
    if (!giden.empty()) f.giden.emplace_back(yeni.ogeler[i].id, std::move(giden));
  }
  return f;
}

Ozellikler sec(const Ozellikler& o, const std::vector<std::string>& adlar) {
  // An empty name list returns a full copy; names the map lacks are skipped.
  if (adlar.empty()) return o;
  Ozellikler s;
  for (auto& ad : adlar)
    if (auto it = o.find(ad); it != o.end()) s.emplace(ad, it->second);
  return s;
}

}  // namespace masaustu::sni
