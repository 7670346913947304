#pragma once
// The placer's requests to the X server and the window manager about one browser window, over the
// placer's connection: its hints, states, geometry and focus, and taking it out of the window
// manager's hands and back. Used on the placer's thread only; the connection stays its owner's.
#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <vector>

#include "masaustu/x_yerlesim.hpp"

namespace masaustu {

class XMasaustu {
 public:
  // Asks the server for the atoms it uses (a round trip each).
  explicit XMasaustu(xcb_connection_t* c);

  xcb_window_t kok() const { return kok_; }
  xcb_atom_t motif() const { return motif_; }

  // --- what is there ---
  // The WM_CLASS instance, none while the window has no WM_CLASS (or is gone).
  std::optional<std::string> sinif_adi(xcb_window_t w);
  struct Nitelik {
    bool eslenmis = false;    // mapped (viewable or not)
    bool yonetimsiz = false;  // override-redirect
  };
  // None when the window is gone.
  std::optional<Nitelik> nitelik(xcb_window_t w);
  // The outer place of a window on the screen: its inner place less the frame.
  std::optional<FizikselKonum> dis_konum(xcb_window_t w);
  std::optional<FizikselKonum> imlec();
  FizikselDikdortgen ekran() const;

  // --- what is asked ---
  // Its structure and property changes reach the placer from now on.
  void izle(xcb_window_t w);
  // An unmapped window taken out of the window manager's hands (override-redirect), off the screen
  // and at `boyut`, so that its browser's map shows nothing; the server held meanwhile, so that no
  // map comes between the look and the catch. What the window was before: none when it is gone,
  // and a mapped window is left as it is.
  std::optional<Nitelik> yakala(xcb_window_t w, FizikselBoyut boyut);
  // Override-redirect off: the window manager's again.
  void birak(xcb_window_t w);
  // No background: mapped, the window leaves on the screen what was there until its browser draws,
  // rather than filling itself with one colour first (without a compositor nothing keeps the frame
  // the browser painted while it was unmapped).
  void arka_plani_kaldir(xcb_window_t w);
  // Tells the window's client that the window is not obscured. The server tells a window mapped off
  // the screen that it is wholly obscured, and Chromium then paints nothing for it: not while it is
  // withdrawn afterwards either, until it has been on the screen once.
  void ortude_degil(xcb_window_t w);
  void esle(xcb_window_t w);
  void eslemeyi_kaldir(xcb_window_t w);
  // Withdrawn as ICCCM asks: unmapped, and the root window told, so that a window manager drops it
  // (one already iconified only acts on the notice).
  void geri_cek(xcb_window_t w);
  // What the window allows and its size limits, merged into the browser's own hints; written only
  // when that changes them, so that our own write does not come back as work.
  void ipuclarini_uygula(xcb_window_t w, const XYerlesim& y);
  // The states, as a property: what the window manager reads when it takes the window.
  void durumlari_yaz(xcb_window_t w, const XYerlesim& y);
  // The states asked of the window manager of a mapped window.
  void durumlari_iste(xcb_window_t w, const XYerlesim& y);
  // A window manager maps a window whose hints give no place of its own where it likes (xfwm4:
  // centred), not where the window is; the browser's hints, which give one, may not be there yet.
  void konumu_bildir(xcb_window_t w);
  // The outer place and the inner size; through the window manager when there is one, as it would
  // answer a configure request from a window it frames in its own way.
  void geometri(xcb_window_t w, FizikselBoyut boyut, std::optional<FizikselKonum> konum);
  // Straight to the server: a window no one manages (not yet, or no window manager runs).
  void yapilandir(xcb_window_t w, FizikselBoyut boyut, std::optional<FizikselKonum> konum);
  // To the front with the keyboard focus, as a pager asks; without a window manager, raised and
  // focused.
  void odakla(xcb_window_t w);

 private:
  std::vector<std::uint32_t> ozellik(xcb_window_t w, xcb_atom_t ad, xcb_atom_t tur, std::uint32_t uzunluk);
  template <class Olay>
  void koke_olay_gonder(const Olay& olay);
  void koke_gonder(xcb_window_t w, xcb_atom_t tur, const std::uint32_t (&veri)[5]);
  void durum_ekle(xcb_window_t w, xcb_atom_t a);
  // Whether a window manager runs that follows requests of that kind.
  bool yonetici_destekler(xcb_atom_t istek);

  xcb_connection_t* c_;
  xcb_window_t kok_;
  xcb_atom_t motif_, durum_, ustte_, gorev_yok_, tasi_, etkin_, desteklenen_, kenarlar_;
};

}  // namespace masaustu
