/*
 * Builds the framework's permission definitions and the program's single capability, and turns
 * capabilities into a table from operation name to window patterns. tanimlari_kur fills two maps:
 * each allowing permission maps to one "group|operation" name, and each set lists permission
 * identifiers; cerceve_izin_tanimlari builds them once and keeps them. izinleri_coz compiles each
 * capability's window patterns, expands its identifiers through nested sets with genislet, and
 * adds one entry for each operation reached. izinli_mi then looks up an operation and tests its
 * entries' patterns against a window label.
 */
#include "masaustu/izinler.hpp"

#include <fnmatch.h>

#include <set>

namespace masaustu {

// Checks only that every '[' has a closing ']'; the rest is left to fnmatch. Example: "[!]a]"
// skips '!' and the leading ']' to index 3, finds ']' at 4 and compiles; "[]" skips to index 2,
// finds no ']' and fails.
ortak::Sonuc<Desen> Desen::derle(std::string desen) {
  for (std::size_t i = 0; i < desen.size(); ++i) {
    if (desen[i] != '[') continue;
    // A class may start with ']' or '!]' as a member; it must close after that.
    std::size_t j = i + 1;
    if (j < desen.size() && desen[j] == '!') ++j;
    if (j < desen.size() && desen[j] == ']') ++j;
    auto kapanis = desen.find(']', j);
    if (kapanis == std::string::npos) return ortak::hata("pencere deseni derlenemedi: " + desen);
    // Jumps to the class's ']', so a '[' inside a class is not taken as the start of another
    // class.
    i = kapanis;
  }
  return Desen(std::move(desen));
}

bool Desen::eslesir(std::string_view etiket) const {
  // FNM_NOESCAPE makes a backslash match itself, in line with derle not treating it specially;
  // etiket is copied because fnmatch needs a NUL-terminated string.
  return fnmatch(desen_.c_str(), std::string(etiket).c_str(), FNM_NOESCAPE) == 0;
}

namespace {

// One command group: its allowing permissions (one per operation) and its default set.
void grup_ekle(IzinTanimlari& t, const std::string& grup, const std::vector<std::string>& islemler,
               const std::vector<std::string>& varsayilan) {
  // Underscores become hyphens only in the identifier; the operation name keeps them. Example:
  // "framework_version" in group app gives "core:app:allow-framework-version" mapped to
  // {"app|framework_version"}.
  for (auto& islem : islemler) {
    std::string ad = islem;
    for (auto& c : ad)
      if (c == '_') c = '-';
    t.izinler["core:" + grup + ":allow-" + ad] = {grup + "|" + islem};
  }
  // Each default name must also be in islemler, or the set names an identifier with no definition
  // and resolving it fails.
  auto& kume = t.kumeler["core:" + grup + ":default"];
  for (auto& islem : varsayilan) {
    std::string ad = islem;
    for (auto& c : ad)
      if (c == '_') c = '-';
    kume.push_back("core:" + grup + ":allow-" + ad);
  }
}

// Like grup_ekle but without the "core:" prefix: "download_and_install" in updater gives
// "updater:allow-download-and-install" mapped to {"updater|download_and_install"}.
void eklenti_ekle(IzinTanimlari& t, const std::string& eklenti, const std::vector<std::string>& islemler,
                  const std::vector<std::string>& varsayilan) {
  for (auto& islem : islemler) {
    std::string ad = islem;
    for (auto& c : ad)
      if (c == '_') c = '-';
    t.izinler[eklenti + ":allow-" + ad] = {eklenti + "|" + islem};
  }
  auto& kume = t.kumeler[eklenti + ":default"];
  for (auto& islem : varsayilan) {
    std::string ad = islem;
    for (auto& c : ad)
      if (c == '_') c = '-';
    kume.push_back(eklenti + ":allow-" + ad);
  }
}

IzinTanimlari tanimlari_kur() {
  IzinTanimlari t;
  std::vector<std::string> app = {"version", "name", "framework_version", "identifier", "app_show", "app_hide"};
  // app_show and app_hide are defined but left out of the default set.
  grup_ekle(t, "app", app, {"version", "name", "framework_version", "identifier"});
  std::vector<std::string> event = {"listen", "unlisten", "emit", "emit_to"};
  grup_ekle(t, "event", event, event);
  std::vector<std::string> image = {"new", "from_bytes", "from_path", "rgba", "size"};
  grup_ekle(t, "image", image, image);
  std::vector<std::string> menu = {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get",
                                   "popup", "create_default", "set_as_app_menu", "set_as_window_menu", "text",
                                   "set_text", "is_enabled", "set_enabled", "set_accelerator", "is_checked",
                                   "set_checked", "set_icon"};
  grup_ekle(t, "menu", menu, menu);
  std::vector<std::string> path = {"resolve_directory", "resolve", "normalize", "join",
                                   "dirname", "extname", "basename", "is_absolute"};
  grup_ekle(t, "path", path, path);
  grup_ekle(t, "resource", {"close"}, {"close"});
  std::vector<std::string> tray = {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu",
                                   "set_tooltip", "set_title", "set_visible", "set_icon_as_template",
                                   "set_show_menu_on_left_click"};
  grup_ekle(t, "tray", tray, tray);
  // The default set holds only the first four operations; the ones that create or change webviews
  // need explicit permissions.
  grup_ekle(t, "webview",
            {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools", "create_webview",
             "set_webview_size", "set_webview_position", "set_webview_focus", "set_webview_zoom", "print"},
            {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
  std::vector<std::string> pencere_sorgulari = {
      "get_all_windows", "scale_factor",    "inner_position",   "outer_position",     "inner_size",
      "outer_size",      "is_fullscreen",   "is_minimized",     "is_maximized",       "is_focused",
      "is_decorated",    "is_resizable",    "is_maximizable",   "is_minimizable",     "is_closable",
      "is_visible",      "is_enabled",      "title",            "current_monitor",    "primary_monitor",
      "monitor_from_point", "available_monitors", "cursor_position", "theme",         "is_always_on_top",
      "internal_toggle_maximize"};
  std::vector<std::string> pencere = pencere_sorgulari;
  for (auto* islem : {"create", "destroy", "close", "hide", "show", "set_focus", "set_size", "set_min_size",
                      "set_max_size", "set_position", "set_title", "maximize", "unmaximize", "toggle_maximize",
                      "minimize", "unminimize", "set_decorations", "set_always_on_top", "start_dragging",
                      "set_resizable", "set_fullscreen", "center"})
    pencere.push_back(islem);
  // The default set grants only the queries; every action appended above needs its own permission,
  // as program_yetenegi adds for six of them.
  grup_ekle(t, "window", pencere, pencere_sorgulari);
  // A set made of sets, so expanding it reaches operation names two levels down.
  t.kumeler["core:default"] = {"core:app:default",      "core:event:default", "core:image:default",
                               "core:menu:default",     "core:path:default",  "core:resource:default",
                               "core:tray:default",     "core:webview:default", "core:window:default"};
  // Plug-in sets are not part of core:default and have to be named on their own.
  eklenti_ekle(t, "autostart", {"enable", "disable", "is_enabled"}, {"enable", "disable", "is_enabled"});
  eklenti_ekle(t, "dialog", {"open", "save", "message", "ask", "confirm"}, {"open", "save", "message", "ask", "confirm"});
  eklenti_ekle(t, "updater", {"check", "download", "install", "download_and_install"},
               {"check", "download", "install", "download_and_install"});
  return t;
}

// Permissions are looked up before sets, so a name in both maps counts as a permission. Depth
// above 16 fails, which also ends cycles. Example: core:default at depth 0 reaches
// core:window:default at 1 and core:window:allow-title at 2. On failure islemler may be half
// filled, and izinleri_coz then drops the whole table.
bool genislet(const IzinTanimlari& t, const std::string& kimlik, std::set<std::string>& islemler, int derinlik) {
  if (derinlik > 16) return false;
  if (auto it = t.izinler.find(kimlik); it != t.izinler.end()) {
    islemler.insert(it->second.begin(), it->second.end());
    return true;
  }
  auto it = t.kumeler.find(kimlik);
  if (it == t.kumeler.end()) return false;
  for (auto& alt : it->second)
    if (!genislet(t, alt, islemler, derinlik + 1)) return false;
  return true;
}

}  // namespace

const IzinTanimlari& cerceve_izin_tanimlari() {
  // A function-local static, built on first call; C++ makes that initialization happen once even
  // across threads.
  static const IzinTanimlari t = tanimlari_kur();
  return t;
}

Yetenek program_yetenegi() {
  Yetenek y;
  y.kimlik = "varsayilan";
  y.pencereler = {"ayarlar", "cihaz-ekle", "menu", "yenilikler"};
  // core:default grants window queries only; these six add the window actions the program uses.
  y.izinler = {"core:default",
               "core:window:allow-close",
               "core:window:allow-hide",
               "core:window:allow-set-focus",
               "core:window:allow-set-size",
               "core:window:allow-show",
               "core:window:allow-start-dragging"};
  return y;
}

bool IzinTablosu::izinli_mi(std::string_view islem, std::string_view etiket, bool yerel_sayfa) const {
  // The map's transparent comparator lets a string_view be looked up without building a string.
  auto it = girdiler_.find(islem);
  if (it == girdiler_.end()) return false;
  // Entries limited to embedded pages are skipped for other pages; any remaining entry with a
  // matching pattern allows the call.
  for (auto& g : it->second) {
    if (g.yalniz_yerel && !yerel_sayfa) continue;
    for (auto& d : g.pencereler)
      if (d.eslesir(etiket)) return true;
  }
  return false;
}

std::vector<std::string> IzinTablosu::islemler() const {
  std::vector<std::string> r;
  // Names come out in the map's sorted order.
  for (auto& [ad, _] : girdiler_) r.push_back(ad);
  return r;
}

// One undefined identifier or uncompilable pattern fails the whole resolution. A set removes
// duplicate operations within one capability, while two capabilities granting the same operation
// leave it with two entries.
ortak::Sonuc<IzinTablosu> izinleri_coz(const IzinTanimlari& tanimlar, const std::vector<Yetenek>& yetenekler) {
  IzinTablosu tablo;
  for (auto& y : yetenekler) {
    IzinTablosu::Girdi girdi;
    girdi.yalniz_yerel = y.yalniz_yerel;
    for (auto& p : y.pencereler) {
      auto d = Desen::derle(p);
      if (!d) return ortak::hata(d.error());
      girdi.pencereler.push_back(std::move(*d));
    }
    std::set<std::string> islemler;
    for (auto& kimlik : y.izinler)
      if (!genislet(tanimlar, kimlik, islemler, 0)) return ortak::hata("izin tanımlı değil: " + kimlik);
    // Each operation gets its own copy of the capability's patterns and local-only flag.
    for (auto& islem : islemler) tablo.girdiler_[islem].push_back(girdi);
  }
  return tablo;
}

}  // namespace masaustu
