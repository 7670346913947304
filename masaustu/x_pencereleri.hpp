#pragma once
// The launches the placer waits for and, once found, their browser windows: each window in one
// state, every change of it made here, on the placer's thread, from what the bridge asks and what
// the display tells.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masaustu/x_masaustu.hpp"
#include "masaustu/x_yerlesim.hpp"
#include "masaustu/x_yerlestirici.hpp"

namespace masaustu {

// Where a launch's window is, as far as the placer knows. The browser maps its window once, when
// it makes it (and again only for its own show, which this program never asks of it); after that
// only the placer maps it, and the window manager (bringing back an iconified window).
//
//   PencereBekleniyor --named, unmapped: caught-----------> Yakalandi
//   PencereBekleniyor --named, mapped already------------> Ekranda
//   Yakalandi --its map (unmanaged)----------------------> Cekildi, or Gosteriliyor when shown
//   Yakalandi --its map (managed: before the catch)------> Ekranda
//   Yakalandi --no map in time, shown--------------------> Gosteriliyor (its map taken as lost)
//   Yakalandi --map lost, then shown---------------------> Gosteriliyor
//   Cekildi --shown-------------------------------------> Gosteriliyor
//   Cekildi --mapped by the window manager---------------> Ekranda
//   Gosteriliyor --the window manager mapped it----------> Ekranda
//   Ekranda --hidden-------------------------------------> Cekildi
//   Ekranda --unmapped by another (iconified)------------> Cekildi
//   Ekranda on a map while hidden is withdrawn at once (Cekildi).
// A caught window is given back (Cekildi, Gosteriliyor) only unmapped: one its browser mapped
// meanwhile is unmapped first.
enum class XPencereHali {
  PencereBekleniyor,  // no window of the launch's name yet
  Yakalandi,          // found unmapped and made override-redirect, off the screen at its size: its browser's
                      // map shows nothing; kept so while hidden, also once its map is taken as lost
  Cekildi,            // unmapped, the window manager's: mapped again only by the placer
  Gosteriliyor,       // the placer asked the window manager to map it: that map is a showing, placed in full
  Ekranda,            // mapped, the window manager's
};

class XPencereleri {
 public:
  using Saat = std::chrono::steady_clock;
  // `yayinla`: the window a launch found and placed, or none once it has not.
  XPencereleri(XYerlestiriciAyari ayar, std::function<void(std::uint64_t kimlik, xcb_window_t pencere)> yayinla);

  // The display's connection came, or went (null): the windows of a server that went went with it.
  void baglandi(XMasaustu* masa);

  // --- what the bridge asks ---
  void bekle(std::uint64_t kimlik, std::string ad, XYerlesim y, std::function<void(bool)> gidince);
  void degistir(std::uint64_t kimlik, const XYerlesim& y);
  void odakla(std::uint64_t kimlik);

  // --- what the display tells ---
  // Whether a launch waits for its window: new top-level windows are worth naming.
  bool bekleyen_var() const;
  // A new top-level window has the WM_CLASS instance `ad`: the window of the launch waiting for
  // that name, if one is.
  void adlandi(xcb_window_t w, std::string_view ad);
  // The browser rewrote its hints.
  void ipuclari_degisti(xcb_window_t w);
  // Mapped (`yonetimsiz`: override-redirect at the time), unmapped, destroyed.
  void eslendi(xcb_window_t w, bool yonetimsiz);
  void esleme_kalkti(xcb_window_t w);
  void yok_edildi(xcb_window_t w);
  // Launches whose window never came are dropped, caught windows whose map never came given back.
  // When to look again (max: nothing waits).
  Saat::time_point zaman_gecti(Saat::time_point simdi);

 private:
  struct Baslatma {
    std::uint64_t kimlik = 0;
    std::string ad;
    XYerlesim y;
    Saat::time_point bitis;
    std::function<void(bool)> gidince;
    XPencereHali hal = XPencereHali::PencereBekleniyor;
    xcb_window_t pencere = XCB_WINDOW_NONE;
    bool yerlesti = false;           // placed at its first showing
    Saat::time_point yakalama_sonu;  // Yakalandi: until when its browser's map is waited for
    bool eslemesi_kayip = false;     // Yakalandi: its map did not come in time, taken as lost
    bool odak_bekliyor = false;
    std::optional<FizikselKonum> son_konum;  // without a place of its own: where it was when withdrawn
  };

  Baslatma* pencerenin(xcb_window_t w);
  // Whether the browser has mapped its window (or it was taken as mapped): from then on the placer
  // shows and hides it.
  static bool tarayici_esledi(const Baslatma& b);

  void birak(Baslatma& b);
  void ekrana_geldi(Baslatma& b, bool bizim);
  void yerlestir(Baslatma& b);
  void geri_cek(Baslatma& b);
  void yeniden_esle(Baslatma& b);
  FizikselKonum yeni_konum(const Baslatma& b);

  XYerlestiriciAyari ayar_;
  std::function<void(std::uint64_t, xcb_window_t)> yayinla_;
  XMasaustu* masa_ = nullptr;
  std::map<std::uint64_t, Baslatma> baslatmalar_;
};

}  // namespace masaustu
