/*
 * Serves the tray menu on the bus as a com.canonical.dbusmenu object at MENU_YOLU. The vtable
 * routes the host's calls to static handlers, which recover the object from the userdata pointer
 * given in kur. They answer from menu_, the root's properties kok_ and the layout revision surum_.
 * guncelle replaces menu_ and then tells the host either to read the layout again (with a new
 * revision) or which item properties changed. A click on an enabled non-separator entry reaches
 * secildi_ with the framework's entry id, and unknown item numbers get an InvalidArgs error.
 */
#include "masaustu/sni/menu_nesnesi.hpp"

#include <cstring>

#include "masaustu/sni/ileti.hpp"

namespace masaustu::sni {

namespace {

constexpr const char* ARAYUZ = "com.canonical.dbusmenu";
// The value of the Version property.
constexpr std::uint32_t PROTOKOL_SURUMU = 3;

// Sets the error and returns its negative errno, which sd-bus turns into an error reply.
int bilinmeyen(sd_bus_error* e, std::int32_t id) {
  return sd_bus_error_setf(e, SD_BUS_ERROR_INVALID_ARGS, "menü öğesi yok: %d", id);
}

// (ia{sv}av): one item and, down to `derinlik` levels (-1: all), the root's children.
int duzen_yaz(sd_bus_message* m, const DbusMenusu& menu, std::int32_t id, const Ozellikler& o,
              std::int32_t derinlik, const std::vector<std::string>& adlar) {
  // Only the root has children. A depth of 0 omits them, while -1 never reaches 0 on the way down
  // (-1, -2, …), so every level is written. Each child is wrapped in a variant, as the protocol's
  // av requires. Example: GetLayout(0, 0, []) returns the root with an empty child array.
  SNI_DENE(sd_bus_message_open_container(m, 'r', "ia{sv}av"));
  SNI_DENE(sd_bus_message_append(m, "i", id));
  SNI_DENE(ozellikler_yaz(m, sec(o, adlar)));
  SNI_DENE(sd_bus_message_open_container(m, 'a', "v"));
  if (id == KOK && derinlik != 0) {
    for (auto& oge : menu.ogeler) {
      SNI_DENE(sd_bus_message_open_container(m, 'v', "(ia{sv}av)"));
      SNI_DENE(duzen_yaz(m, menu, oge.id, oge.ozellikler, derinlik - 1, adlar));
      SNI_DENE(sd_bus_message_close_container(m));
    }
  }
  SNI_DENE(sd_bus_message_close_container(m));
  return sd_bus_message_close_container(m);
}

}  // namespace

// The four properties are marked constant, so no change signals are sent for them. The three
// signals are declared so that they can be emitted and introspected.
const sd_bus_vtable MenuNesnesi::TABLO[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", duzen_al, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", grup_ozellikleri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetProperty", "is", "v", ozellik_al, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", olay, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", olay_grubu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", gosterilecek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", gosterilecek_grup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Version", "u", nesne_ozelligi, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", nesne_ozelligi, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", nesne_ozelligi, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", nesne_ozelligi, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END};

// The handlers cast `this` back from the userdata pointer, so the registration must not outlive
// this object. A null slot ties the registration to the bus.
int MenuNesnesi::kur(sd_bus* yol) { return sd_bus_add_object_vtable(yol, nullptr, MENU_YOLU, ARAYUZ, TABLO, this); }

// 0 gives the root's own properties, other numbers come through bul, and unknown numbers give
// nullptr.
const Ozellikler* MenuNesnesi::ozellikler(std::int32_t id) const {
  if (id == KOK) return &kok_;
  auto* o = menu_.bul(id);
  return o ? &o->ozellikler : nullptr;
}

// Returns false only for an unknown number. Events on the root, and event names other than
// "clicked", are accepted and have no effect. secildi_ may be empty.
bool MenuNesnesi::isle(std::int32_t id, const char* olay_adi) {
  if (id == KOK) return true;
  auto* o = menu_.bul(id);
  if (!o) return false;
  // A disabled entry or a separator takes no click, as in a native menu.
  if (std::strcmp(olay_adi, "clicked") == 0 && !o->ayirici && o->etkin && secildi_) secildi_(o->kimlik);
  return true;
}

void MenuNesnesi::guncelle(sd_bus* yol, DbusMenusu yeni) {
  auto f = fark(menu_, yeni);
  // menu_ is replaced before any signal, so the host's follow-up calls already read the new menu.
  menu_ = std::move(yeni);
  if (f.bos()) return;
  if (f.duzen) {
    // A layout change bumps the revision that GetLayout returns and names the root as the changed
    // parent. The emit result is not checked.
    ++surum_;
    sd_bus_emit_signal(yol, MENU_YOLU, ARAYUZ, "LayoutUpdated", "ui", surum_, KOK);
    return;
  }
  // IletiTutucu unrefs the signal on every return path, while the lambda writes through the raw
  // pointer it holds.
  sd_bus_message* ham = nullptr;
  if (sd_bus_message_new_signal(yol, &ham, MENU_YOLU, ARAYUZ, "ItemsPropertiesUpdated") < 0) return;
  IletiTutucu m(ham);
  auto yaz = [&]() -> int {
    SNI_DENE(sd_bus_message_open_container(ham, 'a', "(ia{sv})"));
    for (auto& [id, o] : f.degisen) {
      SNI_DENE(sd_bus_message_open_container(ham, 'r', "ia{sv}"));
      SNI_DENE(sd_bus_message_append(ham, "i", id));
      SNI_DENE(ozellikler_yaz(ham, o));
      SNI_DENE(sd_bus_message_close_container(ham));
    }
    SNI_DENE(sd_bus_message_close_container(ham));
    SNI_DENE(sd_bus_message_open_container(ham, 'a', "(ias)"));
    for (auto& [id, adlar] : f.giden) {
      SNI_DENE(sd_bus_message_open_container(ham, 'r', "ias"));
      SNI_DENE(sd_bus_message_append(ham, "i", id));
      SNI_DENE(sd_bus_message_open_container(ham, 'a', "s"));
      for (auto& ad : adlar) SNI_DENE(sd_bus_message_append(ham, "s", ad.c_str()));
      SNI_DENE(sd_bus_message_close_container(ham));
      SNI_DENE(sd_bus_message_close_container(ham));
    }
    return sd_bus_message_close_container(ham);
  };
  // The signal is sent only when it was fully written; otherwise it is dropped without notice.
  if (yaz() >= 0) sd_bus_send(yol, ham, nullptr);
}

// The arguments are the parent number, the depth and the property names. An unknown parent is an
// error, and the reply holds the revision followed by the tree.
int MenuNesnesi::duzen_al(sd_bus_message* m, void* self, sd_bus_error* e) {
  auto& n = *static_cast<MenuNesnesi*>(self);
  std::int32_t ust = 0, derinlik = 0;
  std::vector<std::string> adlar;
  SNI_DENE(sd_bus_message_read(m, "ii", &ust, &derinlik));
  SNI_DENE(dizgeler_oku(m, adlar));
  auto* o = n.ozellikler(ust);
  if (!o) return bilinmeyen(e, ust);
  sd_bus_message* ham = nullptr;
  SNI_DENE(sd_bus_message_new_method_return(m, &ham));
  IletiTutucu cevap(ham);
  SNI_DENE(sd_bus_message_append(ham, "u", n.surum_));
  SNI_DENE(duzen_yaz(ham, n.menu_, ust, *o, derinlik, adlar));
  return sd_bus_send(nullptr, ham, nullptr);
}

// An empty id list means every item: the root first, then the entries in order. Unknown numbers
// are left out rather than failing the call.
int MenuNesnesi::grup_ozellikleri(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& n = *static_cast<MenuNesnesi*>(self);
  std::vector<std::int32_t> idler;
  std::vector<std::string> adlar;
  SNI_DENE(sayilar_oku(m, idler));
  SNI_DENE(dizgeler_oku(m, adlar));
  if (idler.empty()) {
    idler.push_back(KOK);
    for (auto& o : n.menu_.ogeler) idler.push_back(o.id);
  }
  sd_bus_message* ham = nullptr;
  SNI_DENE(sd_bus_message_new_method_return(m, &ham));
  IletiTutucu cevap(ham);
  SNI_DENE(sd_bus_message_open_container(ham, 'a', "(ia{sv})"));
  for (auto id : idler) {
    auto* o = n.ozellikler(id);
    if (!o) continue;  // unknown numbers are left out
    SNI_DENE(sd_bus_message_open_container(ham, 'r', "ia{sv}"));
    SNI_DENE(sd_bus_message_append(ham, "i", id));
    SNI_DENE(ozellikler_yaz(ham, sec(*o, adlar)));
    SNI_DENE(sd_bus_message_close_container(ham));
  }
  SNI_DENE(sd_bus_message_close_container(ham));
  return sd_bus_send(nullptr, ham, nullptr);
}

// An unknown item or an unknown property name is an InvalidArgs error; the value goes back as a
// variant.
int MenuNesnesi::ozellik_al(sd_bus_message* m, void* self, sd_bus_error* e) {
  auto& n = *static_cast<MenuNesnesi*>(self);
  std::int32_t id = 0;
  const char* ad = nullptr;
  SNI_DENE(sd_bus_message_read(m, "is", &id, &ad));
  auto* o = n.ozellikler(id);
  if (!o) return bilinmeyen(e, id);
  auto it = o->find(ad);
  if (it == o->end()) return sd_bus_error_setf(e, SD_BUS_ERROR_INVALID_ARGS, "menü öğesinde %s yok", ad);
  sd_bus_message* ham = nullptr;
  SNI_DENE(sd_bus_message_new_method_return(m, &ham));
  IletiTutucu cevap(ham);
  SNI_DENE(deger_yaz(ham, it->second));
  return sd_bus_send(nullptr, ham, nullptr);
}

int MenuNesnesi::olay(sd_bus_message* m, void* self, sd_bus_error* e) {
  auto& n = *static_cast<MenuNesnesi*>(self);
  std::int32_t id = 0;
  const char* olay_adi = nullptr;
  // Only the id and the event name are read; the event data and the timestamp are ignored.
  SNI_DENE(sd_bus_message_read(m, "is", &id, &olay_adi));
  if (!n.isle(id, olay_adi)) return bilinmeyen(e, id);
  return sd_bus_reply_method_return(m, "");
}

// Each struct is entered, its id and name are read, and its data and timestamp are skipped.
// Numbers that isle rejects are collected and returned. Example: with seven items, [(3,
// "clicked"), (99, "clicked")] handles item 3 and replies [99].
int MenuNesnesi::olay_grubu(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& n = *static_cast<MenuNesnesi*>(self);
  std::vector<std::int32_t> hatali;
  SNI_DENE(sd_bus_message_enter_container(m, 'a', "(isvu)"));
  int r;
  while ((r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
    std::int32_t id = 0;
    const char* olay_adi = nullptr;
    SNI_DENE(sd_bus_message_read(m, "is", &id, &olay_adi));
    SNI_DENE(sd_bus_message_skip(m, "vu"));
    SNI_DENE(sd_bus_message_exit_container(m));
    if (!n.isle(id, olay_adi)) hatali.push_back(id);
  }
  if (r < 0) return r;
  SNI_DENE(sd_bus_message_exit_container(m));
  sd_bus_message* ham = nullptr;
  SNI_DENE(sd_bus_message_new_method_return(m, &ham));
  IletiTutucu cevap(ham);
  // append_array takes the size in bytes, hence the multiplication by sizeof.
  SNI_DENE(sd_bus_message_append_array(ham, 'i', hatali.data(), hatali.size() * sizeof(std::int32_t)));
  return sd_bus_send(nullptr, ham, nullptr);
}

int MenuNesnesi::gosterilecek(sd_bus_message* m, void*, sd_bus_error*) {
  // The menu is always current: nothing to build before it opens.
  return sd_bus_reply_method_return(m, "b", 0);
}

int MenuNesnesi::gosterilecek_grup(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& n = *static_cast<MenuNesnesi*>(self);
  std::vector<std::int32_t> idler, hatali;
  SNI_DENE(sayilar_oku(m, idler));
  for (auto id : idler)
    if (!n.ozellikler(id)) hatali.push_back(id);
  sd_bus_message* ham = nullptr;
  SNI_DENE(sd_bus_message_new_method_return(m, &ham));
  IletiTutucu cevap(ham);
  // The first array, the items needing an update, stays empty; the second lists the unknown
  // numbers.
  SNI_DENE(sd_bus_message_append_array(ham, 'i', nullptr, 0));
  SNI_DENE(sd_bus_message_append_array(ham, 'i', hatali.data(), hatali.size() * sizeof(std::int32_t)));
  return sd_bus_send(nullptr, ham, nullptr);
}

// One getter serves all four properties, chosen by name; anything else is IconThemePath.
int MenuNesnesi::nesne_ozelligi(sd_bus*, const char*, const char*, const char* ad, sd_bus_message* cevap, void*,
                                sd_bus_error*) {
  if (std::strcmp(ad, "Version") == 0) return sd_bus_message_append(cevap, "u", PROTOKOL_SURUMU);
  if (std::strcmp(ad, "TextDirection") == 0) return sd_bus_message_append(cevap, "s", "ltr");
  if (std::strcmp(ad, "Status") == 0) return sd_bus_message_append(cevap, "s", "normal");
  // The 0 is the element count, so IconThemePath is an empty string array.
  return sd_bus_message_append(cevap, "as", 0);  // IconThemePath
}

}  // namespace masaustu::sni
