#include "masaustu/x_pencereleri.hpp"

#include <algorithm>

namespace masaustu {

namespace {

using Hal = XPencereHali;

// A launch whose window has not come by then never will (the browser failed, or was closed).
constexpr auto BEKLEME_SURESI = std::chrono::minutes(3);
// How often launches still waiting for their window are looked at.
constexpr auto BEKLEYEN_BAKISI = std::chrono::seconds(60);

}  // namespace

XPencereleri::XPencereleri(XYerlestiriciAyari ayar, std::function<void(std::uint64_t, xcb_window_t)> yayinla)
    : ayar_(std::move(ayar)), yayinla_(std::move(yayinla)) {}

void XPencereleri::baglandi(XMasaustu* masa) {
  masa_ = masa;
  if (masa) return;
  for (auto& [kimlik, b] : baslatmalar_) {
    b = Baslatma{kimlik, b.ad, b.y, b.bitis, b.gidince};
    yayinla_(kimlik, XCB_WINDOW_NONE);
  }
}

bool XPencereleri::tarayici_esledi(const Baslatma& b) {
  return b.hal == Hal::Cekildi || b.hal == Hal::Gosteriliyor || b.hal == Hal::Ekranda ||
         (b.hal == Hal::Yakalandi && b.eslemesi_kayip);
}

XPencereleri::Baslatma* XPencereleri::pencerenin(xcb_window_t w) {
  for (auto& [_, b] : baslatmalar_)
    if (b.pencere == w) return &b;
  return nullptr;
}

bool XPencereleri::bekleyen_var() const {
  return std::any_of(baslatmalar_.begin(), baslatmalar_.end(),
                     [](const auto& b) { return b.second.hal == Hal::PencereBekleniyor; });
}

// --- what the bridge asks ---

void XPencereleri::bekle(std::uint64_t kimlik, std::string ad, XYerlesim y, std::function<void(bool)> gidince) {
  baslatmalar_[kimlik] = Baslatma{kimlik, std::move(ad), y, Saat::now() + BEKLEME_SURESI, std::move(gidince)};
  yayinla_(kimlik, XCB_WINDOW_NONE);
}

void XPencereleri::degistir(std::uint64_t kimlik, const XYerlesim& y) {
  auto it = baslatmalar_.find(kimlik);
  if (it == baslatmalar_.end()) return;
  auto& b = it->second;
  b.y = y;
  if (!y.gorunur) b.odak_bekliyor = false;
  switch (b.hal) {
    case Hal::PencereBekleniyor:
      return;  // applied when it comes
    case Hal::Yakalandi:
      if (y.gorunur) {
        // Shown once its browser has mapped it; now when that map was taken as lost.
        if (b.eslemesi_kayip) birak(b);
        return;
      }
      // Its page lays itself out at its size while it is off the screen, as it will show.
      masa_->yapilandir(b.pencere, y.boyut, std::nullopt);
      return;
    case Hal::Cekildi:
      if (y.gorunur)
        yeniden_esle(b);
      else
        masa_->yapilandir(b.pencere, y.boyut, std::nullopt);
      return;
    case Hal::Gosteriliyor:
      if (y.gorunur) yeniden_esle(b);
      return;
    case Hal::Ekranda:
      if (!y.gorunur) {
        geri_cek(b);
      } else if (b.yerlesti) {
        masa_->ipuclarini_uygula(b.pencere, y);
        masa_->geometri(b.pencere, y.boyut, y.konum);
      }
      return;
  }
}

void XPencereleri::odakla(std::uint64_t kimlik) {
  auto it = baslatmalar_.find(kimlik);
  if (it == baslatmalar_.end()) return;
  auto& b = it->second;
  if (!b.y.gorunur) return;
  if (b.hal == Hal::Ekranda && b.yerlesti)
    masa_->odakla(b.pencere);
  else
    b.odak_bekliyor = true;
}

// --- what the display tells ---

void XPencereleri::adlandi(xcb_window_t w, std::string_view ad) {
  for (auto& [_, b] : baslatmalar_) {
    if (b.hal != Hal::PencereBekleniyor || b.ad != ad) continue;
    masa_->ipuclarini_uygula(w, b.y);
    // Taken out of the window manager's hands until it maps (override-redirect), off the screen and
    // at its size: its first map then shows nothing, not even the frame the window manager would
    // draw for it at once, wherever the browser (a running one puts a new window where its last
    // one is, at that one's size) or the window manager would put it.
    auto n = masa_->yakala(w, b.y.boyut);
    if (!n) return;  // gone already
    b.pencere = w;
    if (n->eslenmis) {
      ekrana_geldi(b, false);
      return;
    }
    b.hal = Hal::Yakalandi;
    b.yakalama_sonu = Saat::now() + ayar_.yakalama_suresi;
    return;
  }
}

// The window manager's again, like any window: withdrawn, and mapped through it when it is to show.
// A window its browser has mapped (the map read just now, or one not read yet: a browser that mapped
// as the wait for it ran out) is unmapped first: mapped while override-redirect, it would stay out of
// the window manager's hands until mapped again, and show where it is put without a frame or the
// focus. Its browser was told by that map that the window is wholly obscured (it is off the screen),
// and would paint nothing for it, before its first show, while withdrawn: it is told that it is not.
void XPencereleri::birak(Baslatma& b) {
  if (ayar_.birakmadan_once) ayar_.birakmadan_once(b.pencere);
  if (auto n = masa_->nitelik(b.pencere); n && n->eslenmis) {
    masa_->ortude_degil(b.pencere);
    masa_->eslemeyi_kaldir(b.pencere);
  }
  masa_->birak(b.pencere);
  b.hal = Hal::Cekildi;
  if (b.y.gorunur) yeniden_esle(b);
}

void XPencereleri::ipuclari_degisti(xcb_window_t w) {
  // The browser writes its own hints when it makes, maps or resizes a window: ours go back in
  // (before its first map too, so that a frameless window is never framed).
  if (auto* b = pencerenin(w)) masa_->ipuclarini_uygula(w, b->y);
}

void XPencereleri::eslendi(xcb_window_t w, bool yonetimsiz) {
  auto* b = pencerenin(w);
  if (!b) return;
  switch (b->hal) {
    case Hal::PencereBekleniyor:
    case Hal::Ekranda:
      return;
    case Hal::Yakalandi:
      if (yonetimsiz) {
        // Its browser's map, off the screen: withdrawn until it is to show, at its place.
        birak(*b);
        return;
      }
      // Mapped before it was caught: the window manager's already.
      masa_->birak(w);
      ekrana_geldi(*b, false);
      return;
    case Hal::Cekildi:
    case Hal::Gosteriliyor:
      // An unmanaged map is only ever a caught window's first (the root's copy of the notice comes
      // after the window's own, once it is withdrawn again).
      if (yonetimsiz) return;
      ekrana_geldi(*b, b->hal == Hal::Gosteriliyor);
      return;
  }
}

// Mapped through the window manager: by the browser (its first showing), by us (`bizim`: a
// showing), or by the window manager (bringing it back).
void XPencereleri::ekrana_geldi(Baslatma& b, bool bizim) {
  b.hal = Hal::Ekranda;
  if (!b.y.gorunur) {
    // A window made hidden (its page loads at start) is withdrawn as soon as it maps.
    geri_cek(b);
    return;
  }
  if (!b.yerlesti || bizim) {
    yerlestir(b);
    return;
  }
  // The window manager dropped its states when it was withdrawn.
  masa_->durumlari_iste(b.pencere, b.y);
}

void XPencereleri::esleme_kalkti(xcb_window_t w) {
  auto* b = pencerenin(w);
  if (b && b->hal == Hal::Ekranda) b->hal = Hal::Cekildi;
}

void XPencereleri::yok_edildi(xcb_window_t w) {
  for (auto it = baslatmalar_.begin(); it != baslatmalar_.end();) {
    if (it->second.pencere != w) {
      ++it;
      continue;
    }
    auto& b = it->second;
    // On the screen as asked: shown, and not waiting for a show of ours to map it again.
    const bool ekrandaydi = b.y.gorunur && b.hal != Hal::Gosteriliyor;
    auto gidince = tarayici_esledi(b) ? std::move(b.gidince) : nullptr;
    yayinla_(it->first, XCB_WINDOW_NONE);
    it = baslatmalar_.erase(it);
    if (gidince) gidince(ekrandaydi);
  }
}

XPencereleri::Saat::time_point XPencereleri::zaman_gecti(Saat::time_point simdi) {
  std::erase_if(baslatmalar_, [&](const auto& b) {
    return b.second.hal == Hal::PencereBekleniyor && b.second.bitis <= simdi;
  });
  auto sonraki = Saat::time_point::max();
  for (auto& [_, b] : baslatmalar_) {
    if (b.hal != Hal::Yakalandi || b.eslemesi_kayip) continue;
    if (simdi < b.yakalama_sonu) {
      sonraki = std::min(sonraki, b.yakalama_sonu);
      continue;
    }
    // Its browser's map has not come: taken as lost, so that the window shows when asked, given
    // back then. Until then it stays caught, so that a map that was only late still shows nothing.
    b.eslemesi_kayip = true;
    if (b.y.gorunur) birak(b);
  }
  if (bekleyen_var()) sonraki = std::min(sonraki, simdi + BEKLEYEN_BAKISI);
  return sonraki;
}

// --- showing and hiding ---

void XPencereleri::yerlestir(Baslatma& b) {
  const bool ilk = !b.yerlesti;
  b.yerlesti = true;
  const xcb_window_t w = b.pencere;
  masa_->ipuclarini_uygula(w, b.y);
  masa_->durumlari_iste(w, b.y);
  auto konum = b.y.konum ? b.y.konum : b.son_konum;
  if (!konum && ilk) konum = yeni_konum(b);
  b.son_konum = b.y.konum ? std::nullopt : konum;
  masa_->geometri(w, b.y.boyut, konum);
  if (b.odak_bekliyor) masa_->odakla(w);
  b.odak_bekliyor = false;
  yayinla_(b.kimlik, w);
}

// Centred on the pointer's monitor, past the windows placed that way before that are still shown.
FizikselKonum XPencereleri::yeni_konum(const Baslatma& b) {
  std::vector<FizikselKonum> oncekiler;
  for (auto& [_, x] : baslatmalar_)
    if (&x != &b && x.hal == Hal::Ekranda && x.son_konum) oncekiler.push_back(*x.son_konum);
  return yeni_pencere_konumu(b.y.boyut, masa_->imlec(), ayar_.monitorler ? ayar_.monitorler() : std::vector<Monitor>{},
                             masa_->ekran(), oncekiler);
}

// Off the screen and out of the window manager's hands, the browser's window and page kept.
void XPencereleri::geri_cek(Baslatma& b) {
  if (!b.y.konum && b.yerlesti) b.son_konum = masa_->dis_konum(b.pencere);
  // Unmapped from now on, for a show that comes before the server's notice does.
  b.hal = Hal::Cekildi;
  masa_->geri_cek(b.pencere);
}

// A withdrawn window shown again: its states and hints are there when the window manager takes it,
// and asked for once more when it has mapped (the browser may rewrite them meanwhile). Without a
// background it leaves the screen as it was until its browser draws, and what it draws first is the
// frame it painted last: without a compositor the server would fill it with its background first.
void XPencereleri::yeniden_esle(Baslatma& b) {
  const xcb_window_t w = b.pencere;
  masa_->durumlari_yaz(w, b.y);
  masa_->ipuclarini_uygula(w, b.y);
  auto konum = b.y.konum ? b.y.konum : b.son_konum;
  // Shown for the first time without a place of its own: where a new window goes, before it maps.
  if (!konum && !b.yerlesti) b.son_konum = konum = yeni_konum(b);
  masa_->yapilandir(w, b.y.boyut, konum);
  if (konum) masa_->konumu_bildir(w);
  masa_->arka_plani_kaldir(w);
  b.hal = Hal::Gosteriliyor;
  masa_->esle(w);
}

}  // namespace masaustu
