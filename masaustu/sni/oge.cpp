/*
 * Exports the tray icon as a StatusNotifierItem object on a bus connection driven by VeriYolu,
 * which is given `kur` and `uyandi` as its two handlers. `goster` leaves the newest state in the
 * locked `bekleyen_` slot and wakes the bus thread, where `uyandi` takes it, hands the menu to
 * `menu_` and compares it with `gosterilen_`. The first state requests a per-item well-known name;
 * once `ad_cevabi` reports it taken, `kaydol` registers with the watcher. Host calls and property
 * reads arrive through `TABLO` at static handlers that recover the Oge from the userdata pointer.
 * A NameOwnerChanged match registers again whenever the watcher gets a new owner.
 */
#include "masaustu/sni/oge.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "masaustu/sni/ileti.hpp"

namespace masaustu::sni {

namespace {

constexpr const char* OGE_YOLU = "/StatusNotifierItem";
constexpr const char* OGE_ARAYUZU = "org.kde.StatusNotifierItem";
constexpr const char* IZLEYICI = "org.kde.StatusNotifierWatcher";
constexpr const char* IZLEYICI_YOLU = "/StatusNotifierWatcher";

// The pid plus a process-wide counter keeps names distinct across processes and across items in
// one process: the second item in process 1234 is org.kde.StatusNotifierItem-1234-2. The counter
// is atomic, so items built concurrently still get different numbers. The name is fixed for the
// item's life, so it is the same after a watcher restart.
std::string oge_adi() {
  static std::atomic<int> sayac{0};
  return fmt::format("org.kde.StatusNotifierItem-{}-{}", ::getpid(), ++sayac);
}

}  // namespace

// The protocol gives only a point, so the icon's rectangle is a `kare`-sided square centred on it.
// For x=1900, y=10, kare=24 the origin is (1888, -2) and the size 24 x 24. The halving is
// floating-point, so an odd side such as 25 gives a half-pixel origin (x - 12.5).
TepsiOlayi tik_olayi(FareDugmesi dugme, std::int32_t x, std::int32_t y, std::int32_t kare) {
  TepsiOlayi o;
  o.tur = TepsiOlayi::Tur::Tik;
  o.dugme = dugme;
  o.durum = DugmeDurumu::Birakildi;
  o.dikdortgen.konum = {x - kare / 2.0, y - kare / 2.0, false};
  o.dikdortgen.boyut = {static_cast<double>(kare), static_cast<double>(kare), false};
  return o;
}

// Every property is served by the single `ozellik` getter, which switches on the name. Only
// Status, IconPixmap, ToolTip and ItemIsMenu lack the const flag; IconPixmap and ToolTip are the
// ones `uyandi` announces with NewIcon and NewToolTip.
const sd_bus_vtable Oge::TABLO[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Activate", "ii", "", etkinlestir, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", ikincil, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", baglam_menusu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", kaydir, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Category", "s", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", ozellik, 0, 0),
    SD_BUS_PROPERTY("WindowId", "i", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "s", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", ozellik, 0, 0),
    SD_BUS_PROPERTY("OverlayIconName", "s", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconName", "s", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionMovieName", "s", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", ozellik, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", ozellik, 0, 0),
    SD_BUS_PROPERTY("Menu", "o", ozellik, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END};

// `isleyiciler_` is declared before `menu_`, so `menu_` copies the already moved-in `secildi`, not
// the moved-from argument. `veri_yolu_` is made in the body, after every other member exists,
// because its handlers use `this`.
Oge::Oge(Ayar ayar, OgeIsleyicileri isleyiciler)
    : ayar_(std::move(ayar)), isleyiciler_(std::move(isleyiciler)), ad_(oge_adi()), menu_(isleyiciler_.secildi) {
  veri_yolu_ = std::make_unique<VeriYolu>(
      ayar_.adres, VeriYolu::Isleyiciler{[this](sd_bus* b) { kur(b); }, [this](sd_bus* b) { uyandi(b); }});
}

// Stops the bus before any other member is destroyed, since its handlers read and write those
// members.
Oge::~Oge() { veri_yolu_.reset(); }

// Only the latest state is kept: calls made before the bus thread runs overwrite one another, and
// `uyandi` sees just the last, so a hundred quick updates cost one wake-up's work.
void Oge::goster(const TepsiDurumu& durum) {
  bekleyen_.ile([&](std::optional<TepsiDurumu>& b) { b = durum; });
  veri_yolu_->uyandir();
}

// `yol_` is kept for `kaydol`, which reply handlers call without a bus argument. Each setup step
// runs only if the one before succeeded; on failure the error is logged and `uyandi` still runs,
// so the state is taken and the name requested anyway.
void Oge::kur(sd_bus* yol) {
  yol_ = yol;
  int r = sd_bus_add_object_vtable(yol, nullptr, OGE_YOLU, OGE_ARAYUZU, TABLO, this);
  if (r >= 0) r = menu_.kur(yol);
  if (r >= 0) {
    // The watcher coming (back) is told by the bus; the match is in place before our name is asked
    // for, so no appearance falls between the two.
    auto kural = fmt::format(
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='{}'",
        IZLEYICI);
    r = sd_bus_add_match_async(yol, nullptr, kural.c_str(), izleyici_degisti, nullptr, this);
  }
  if (r < 0) std::fprintf(stderr, "tepsi: simge kurulamadı: %s\n", ortak::sistem_hatasi(-r).c_str());
  // The pending state, if any, goes out now.
  uyandi(yol);
}

// Takes the pending state and clears the slot under the lock; nullopt means nothing new, for
// example when `kur` already consumed the state that a wake-up was for. Changes are found by
// comparing with `gosterilen_`, and the first state counts as changed in both icon and tooltip.
void Oge::uyandi(sd_bus* yol) {
  auto yeni = bekleyen_.ile([](std::optional<TepsiDurumu>& b) {
    auto d = std::move(b);
    b.reset();
    return d;
  });
  if (!yeni) return;
  bool ilk = !gosterilen_;
  bool simge = ilk || gosterilen_->simge != yeni->simge;
  bool ipucu = ilk || gosterilen_->ipucu != yeni->ipucu;
  gosterilen_ = std::move(yeni);
  // The menu is always handed over; `menu_` works out what changed and signals it.
  menu_.guncelle(yol, dbus_menusu(gosterilen_->menu));
  // The first state only asks for the name and sends no change signals, since no host has seen the
  // item yet. The flag is set before the call, so a failed request is not retried.
  if (!ad_istendi_) {
    // The item goes on the bus with its first state.
    ad_istendi_ = true;
    int r = sd_bus_request_name_async(yol, nullptr, ad_.c_str(), 0, ad_cevabi, this);
    if (r < 0) std::fprintf(stderr, "tepsi: ad istenemedi: %s\n", ortak::sistem_hatasi(-r).c_str());
    return;
  }
  if (simge) sd_bus_emit_signal(yol, OGE_YOLU, OGE_ARAYUZU, "NewIcon", "");
  if (ipucu) sd_bus_emit_signal(yol, OGE_YOLU, OGE_ARAYUZU, "NewToolTip", "");
}

// Does nothing until the name is held. It is reached from both `ad_cevabi` and `izleyici_degisti`,
// so a watcher that appears before the name reply is still registered with once the reply comes.
// The reply goes to `kayit_cevabi`, which only logs.
void Oge::kaydol() {
  if (!ad_alindi_) return;
  sd_bus_call_method_async(yol_, nullptr, IZLEYICI, IZLEYICI_YOLU, IZLEYICI, "RegisterStatusNotifierItem",
                           kayit_cevabi, this, "s", ad_.c_str());
}

// On error `ad_alindi_` stays false, so every later `kaydol`, including one for a watcher that
// appears later, does nothing.
int Oge::ad_cevabi(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& o = *static_cast<Oge*>(self);
  if (auto* e = sd_bus_message_get_error(m)) {
    std::fprintf(stderr, "tepsi: %s adı alınamadı: %s\n", o.ad_.c_str(), e->message ? e->message : e->name);
    return 0;
  }
  o.ad_alindi_ = true;
  o.kaydol();
  return 0;
}

int Oge::kayit_cevabi(sd_bus_message* m, void*, sd_bus_error*) {
  auto* e = sd_bus_message_get_error(m);
  // No watcher yet is no fault: the item registers when one appears. A bus that is going has
  // already said so.
  if (e && !sd_bus_error_has_name(e, SD_BUS_ERROR_SERVICE_UNKNOWN) &&
      !sd_bus_error_has_name(e, SD_BUS_ERROR_NAME_HAS_NO_OWNER) && sd_bus_is_open(sd_bus_message_get_bus(m)) > 0)
    std::fprintf(stderr, "tepsi: simge kaydedilemedi: %s\n", e->message ? e->message : e->name);
  return 0;
}

// NameOwnerChanged carries the name, the old owner and the new owner; the match already limits the
// name to the watcher's. An empty new owner means the watcher left, so only a non-empty one leads
// to registration.
int Oge::izleyici_degisti(sd_bus_message* m, void* self, sd_bus_error*) {
  const char *ad = nullptr, *eski = nullptr, *yeni = nullptr;
  if (sd_bus_message_read(m, "sss", &ad, &eski, &yeni) < 0) return 0;
  if (yeni && *yeni) static_cast<Oge*>(self)->kaydol();
  return 0;
}

// Activate maps to the left button, SecondaryActivate to the middle, ContextMenu to the right. The
// reply is sent after `olay` returns, so `olay` must not block the bus thread.
int Oge::etkinlestir(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& o = *static_cast<Oge*>(self);
  std::int32_t x = 0, y = 0;
  SNI_DENE(sd_bus_message_read(m, "ii", &x, &y));
  if (o.isleyiciler_.olay) o.isleyiciler_.olay(tik_olayi(FareDugmesi::Sol, x, y, o.ayar_.kare));
  return sd_bus_reply_method_return(m, "");
}

int Oge::ikincil(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& o = *static_cast<Oge*>(self);
  std::int32_t x = 0, y = 0;
  SNI_DENE(sd_bus_message_read(m, "ii", &x, &y));
  if (o.isleyiciler_.olay) o.isleyiciler_.olay(tik_olayi(FareDugmesi::Orta, x, y, o.ayar_.kare));
  return sd_bus_reply_method_return(m, "");
}

int Oge::baglam_menusu(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& o = *static_cast<Oge*>(self);
  std::int32_t x = 0, y = 0;
  SNI_DENE(sd_bus_message_read(m, "ii", &x, &y));
  if (o.isleyiciler_.olay) o.isleyiciler_.olay(tik_olayi(FareDugmesi::Sag, x, y, o.ayar_.kare));
  // ContextMenu also asks `menu_ac` to show the current entries at the host's point, but only once
  // a state exists; without `menu_ac` only the click event goes out.
  if (o.isleyiciler_.menu_ac && o.gosterilen_) o.isleyiciler_.menu_ac(o.gosterilen_->menu, x, y);
  return sd_bus_reply_method_return(m, "");
}

// Scroll is acknowledged and otherwise ignored; no event is produced.
int Oge::kaydir(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

// Before the first state the icon is the empty `BOS`, the tooltip text is empty and ItemIsMenu is
// false.
int Oge::ozellik(sd_bus*, const char*, const char*, const char* ad, sd_bus_message* c, void* self, sd_bus_error*) {
  auto& o = *static_cast<Oge*>(self);
  static const Simge BOS;
  const auto& simge = o.gosterilen_ ? o.gosterilen_->simge : BOS;
  auto bu = [ad](const char* s) { return std::strcmp(ad, s) == 0; };
  if (bu("Category")) return sd_bus_message_append(c, "s", "ApplicationStatus");
  if (bu("Id")) return sd_bus_message_append(c, "s", o.ayar_.kimlik.c_str());
  if (bu("Title")) return sd_bus_message_append(c, "s", o.ayar_.baslik.c_str());
  if (bu("Status")) return sd_bus_message_append(c, "s", "Active");
  if (bu("WindowId")) return sd_bus_message_append(c, "i", 0);
  if (bu("IconPixmap")) return simgeler_yaz(c, simge);
  if (bu("OverlayIconPixmap") || bu("AttentionIconPixmap")) return simgeler_yaz(c, BOS);
  if (bu("ItemIsMenu")) return sd_bus_message_append(c, "b", o.gosterilen_ && o.gosterilen_->sol_tikta_menu);
  if (bu("Menu")) return sd_bus_message_append(c, "o", MENU_YOLU);
  // The tooltip struct is icon name, pixmaps, title and description; only the title is filled,
  // with `ipucu`.
  if (bu("ToolTip")) {
    SNI_DENE(sd_bus_message_open_container(c, 'r', "sa(iiay)ss"));
    SNI_DENE(sd_bus_message_append(c, "s", ""));
    SNI_DENE(simgeler_yaz(c, BOS));
    SNI_DENE(sd_bus_message_append(c, "ss", o.gosterilen_ ? o.gosterilen_->ipucu.c_str() : "", ""));
    return sd_bus_message_close_container(c);
  }
  return sd_bus_message_append(c, "s", "");  // the icon names, the theme path and the movie: none
}

}  // namespace masaustu::sni
