#pragma once
// The tray as the Linux desktop shows it: a StatusNotifierItem (org.kde.StatusNotifierItem) with
// its menu (sni/menu_nesnesi.hpp), registered with the desktop's watcher
// (org.kde.StatusNotifierWatcher) whenever one is there: at start, when one appears later, and again
// when it goes and comes back (a panel restart). Without a session bus or a watcher nothing shows
// and nothing fails.
//
// Threads: `goster` from any thread copies the state and wakes the bus's thread, which owns
// everything else here and runs the handlers. Who stops it: the destructor.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "masaustu/sni/menu_nesnesi.hpp"
#include "masaustu/sni/veri_yolu.hpp"
#include "masaustu/tepsi.hpp"
#include "masaustu/yapilandirma.hpp"
#include "ortak/kilitli.hpp"

namespace masaustu::sni {

struct Ayar {
  // A bus address; the user's session bus from the environment when none.
  std::optional<std::string> adres;
  std::string kimlik{UYGULAMA_KIMLIGI};  // the item's Id, by which a panel remembers it
  std::string baslik{URUN_ADI};           // its Title
  // The side, in physical pixels, of the square around the activation point that stands for the
  // icon's rectangle (the protocol gives a point only).
  std::int32_t kare = 24;
};

struct OgeIsleyicileri {
  // A click on the icon as the framework reports it; on the bus's thread, which it must not hold.
  std::function<void(const TepsiOlayi&)> olay;
  // An enabled menu entry was chosen; the same thread.
  std::function<void(const std::string& oge_id)> secildi;
  // The host asked the item to show its menu itself (ContextMenu), at this physical point.
  std::function<void(const std::vector<MenuOgesiAyari>&, std::int32_t x, std::int32_t y)> menu_ac;
};

// The icon event for a click at (x, y): released, a `kare`-sided square centred on the point.
TepsiOlayi tik_olayi(FareDugmesi dugme, std::int32_t x, std::int32_t y, std::int32_t kare);

class Oge {
 public:
  Oge(Ayar ayar, OgeIsleyicileri isleyiciler);
  ~Oge();
  Oge(const Oge&) = delete;
  Oge& operator=(const Oge&) = delete;

  // What the tray shows now. The item goes on the bus with the first one. Any thread; never waits
  // for the bus.
  void goster(const TepsiDurumu& durum);

 private:
  // --- the bus's thread ---
  void kur(sd_bus* yol);
  void uyandi(sd_bus* yol);
  void kaydol();
  static int ad_cevabi(sd_bus_message* m, void* self, sd_bus_error* e);
  static int kayit_cevabi(sd_bus_message* m, void* self, sd_bus_error* e);
  static int izleyici_degisti(sd_bus_message* m, void* self, sd_bus_error* e);
  static int etkinlestir(sd_bus_message* m, void* self, sd_bus_error* e);
  static int ikincil(sd_bus_message* m, void* self, sd_bus_error* e);
  static int baglam_menusu(sd_bus_message* m, void* self, sd_bus_error* e);
  static int kaydir(sd_bus_message* m, void* self, sd_bus_error* e);
  static int ozellik(sd_bus* b, const char* yol, const char* arayuz, const char* ad, sd_bus_message* cevap, void* self,
                     sd_bus_error* e);
  static const sd_bus_vtable TABLO[];

  Ayar ayar_;
  OgeIsleyicileri isleyiciler_;
  ortak::Kilitli<std::optional<TepsiDurumu>> bekleyen_;

  sd_bus* yol_ = nullptr;
  std::string ad_;  // the well-known name the watcher is given
  bool ad_istendi_ = false;
  bool ad_alindi_ = false;
  std::optional<TepsiDurumu> gosterilen_;
  MenuNesnesi menu_;

  // Last: started when the rest is ready, stopped first.
  std::unique_ptr<VeriYolu> veri_yolu_;
};

}  // namespace masaustu::sni
