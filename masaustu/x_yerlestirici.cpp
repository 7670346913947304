#include "masaustu/x_yerlestirici.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>

#include "ortak/tanimlayici.hpp"

namespace masaustu {

namespace {

using Saat = std::chrono::steady_clock;

// A launch whose window has not come by then never will (the browser failed, or was closed).
constexpr auto BEKLEME_SURESI = std::chrono::minutes(3);
// A window caught before its browser mapped it whose map has not come by then is given back to the
// window manager: a map the browser asked for just before the catch went to the window manager,
// which drops it for a window that has become override-redirect meanwhile.
constexpr auto YAKALAMA_SURESI = std::chrono::seconds(3);
// Connecting again after the display went: the first wait, doubled up to the longest.
constexpr std::chrono::milliseconds ILK_BAGLANMA_BEKLEMESI{250};
constexpr std::chrono::milliseconds EN_UZUN_BAGLANMA_BEKLEMESI{5000};
// How far a new window moves on from one the program placed earlier at the same spot.
constexpr std::int32_t BASAMAK = 32;

struct Serbest {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Yanit = std::unique_ptr<T, Serbest>;

// _MOTIF_WM_HINTS
constexpr std::uint32_t MOTIF_ISLEVLER = 1u << 0;
constexpr std::uint32_t MOTIF_SUSLEMELER = 1u << 1;
constexpr std::uint32_t ISLEV_BOYUT = 1u << 1, ISLEV_TASI = 1u << 2, ISLEV_KUCULT = 1u << 3, ISLEV_BUYUT = 1u << 4,
                        ISLEV_KAPAT = 1u << 5;
// WM_NORMAL_HINTS
constexpr std::uint32_t IPUCU_KULLANICI_KONUMU = 1u << 0, IPUCU_PROGRAM_KONUMU = 1u << 2, IPUCU_EN_AZ = 1u << 4,
                        IPUCU_EN_COK = 1u << 5;

constexpr std::uint32_t DURUM_EKLE = 1;
// As a pager or tool asks, not as the window's own client: window managers follow these.
constexpr std::uint32_t KAYNAK_ARAC = 2;

xcb_atom_t atom_al(xcb_connection_t* c, std::string_view ad) {
  Yanit<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(ad.size()), ad.data()), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::uint32_t piksel(double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 1L, 32767L)); }

// Whether a window there, of that size, has nothing on the screen.
bool ekran_disinda(std::int32_t x, std::int32_t y, std::uint32_t genislik, std::uint32_t yukseklik,
                   const xcb_screen_t& ekran) {
  return x + std::int64_t{genislik} <= 0 || y + std::int64_t{yukseklik} <= 0 || x >= ekran.width_in_pixels ||
         y >= ekran.height_in_pixels;
}

}  // namespace

void XKapatici::operator()(xcb_connection_t* c) const { xcb_disconnect(c); }

XBaglayici x_baglayici(std::string gorunum) {
  return [gorunum = std::move(gorunum)]() -> XBaglantisi {
    XBaglantisi c(xcb_connect(gorunum.empty() ? nullptr : gorunum.c_str(), nullptr));
    if (xcb_connection_has_error(c.get())) return nullptr;
    return c;
  };
}

XYerlesim x_yerlesimi(const PencereDurumu& d) {
  const double s = d.olcek > 0 ? d.olcek : 1.0;
  XYerlesim y;
  y.boyut = {piksel(d.boyut.genislik * s), piksel(d.boyut.yukseklik * s)};
  y.konum = d.konum;
  y.cercevesiz = d.ayar.cercevesiz;
  y.hep_ustte = d.ayar.hep_ustte;
  y.gorev_cubugunda = d.ayar.gorev_cubugunda;
  y.gorunur = d.gorunur;
  if (d.ayar.en_az) y.en_az = FizikselBoyut{piksel(d.ayar.en_az->genislik * s), piksel(d.ayar.en_az->yukseklik * s)};
  y.boyutlanir = d.ayar.boyutlanir;
  y.kucultulur = d.ayar.kucultulur;
  y.buyutulur = d.ayar.buyutulur;
  return y;
}

std::array<std::uint32_t, 5> motif_ipuclari(std::span<const std::uint32_t> mevcut, const XYerlesim& y) {
  std::array<std::uint32_t, 5> h{};
  std::copy_n(mevcut.begin(), std::min(mevcut.size(), h.size()), h.begin());
  if (!y.boyutlanir || !y.kucultulur || !y.buyutulur) {
    h[0] |= MOTIF_ISLEVLER;
    h[1] = ISLEV_TASI | ISLEV_KAPAT | (y.boyutlanir ? ISLEV_BOYUT : 0) | (y.kucultulur ? ISLEV_KUCULT : 0) |
           (y.buyutulur ? ISLEV_BUYUT : 0);
  }
  if (y.cercevesiz) {
    h[0] |= MOTIF_SUSLEMELER;
    h[2] = 0;
  }
  return h;
}

std::array<std::uint32_t, 18> boyut_ipuclari(std::span<const std::uint32_t> mevcut, const XYerlesim& y) {
  std::array<std::uint32_t, 18> h{};
  std::copy_n(mevcut.begin(), std::min(mevcut.size(), h.size()), h.begin());
  auto en_az = [&](FizikselBoyut b) {
    h[0] |= IPUCU_EN_AZ;
    h[5] = b.genislik;
    h[6] = b.yukseklik;
  };
  if (!y.boyutlanir) {
    en_az(y.boyut);
    h[0] |= IPUCU_EN_COK;
    h[7] = y.boyut.genislik;
    h[8] = y.boyut.yukseklik;
  } else if (y.en_az) {
    en_az(*y.en_az);
  }
  return h;
}

FizikselKonum yeni_pencere_konumu(FizikselBoyut boyut, std::optional<FizikselKonum> imlec,
                                  const std::vector<Monitor>& monitorler, FizikselDikdortgen ekran,
                                  const std::vector<FizikselKonum>& oncekiler) {
  FizikselDikdortgen alan = ekran;
  if (!monitorler.empty()) alan = monitorler.front().calisma_alani;
  if (imlec)
    for (auto& m : monitorler)
      if (m.alan.icerir(imlec->x, imlec->y)) alan = m.calisma_alani;
  auto ortala = [](std::int32_t bas, std::uint32_t alan_boyu, std::uint32_t boy) {
    return bas + (boy < alan_boyu ? static_cast<std::int32_t>((alan_boyu - boy) / 2) : 0);
  };
  FizikselKonum k{ortala(alan.x, alan.genislik, boyut.genislik), ortala(alan.y, alan.yukseklik, boyut.yukseklik)};
  auto dolu = [&](FizikselKonum p) {
    return std::any_of(oncekiler.begin(), oncekiler.end(), [&](FizikselKonum o) {
      return std::abs(o.x - p.x) < BASAMAK / 2 && std::abs(o.y - p.y) < BASAMAK / 2;
    });
  };
  // Not past the work area's far edges: from there, back to its corner.
  const std::int64_t sag = std::int64_t(alan.x) + alan.genislik - boyut.genislik;
  const std::int64_t alt = std::int64_t(alan.y) + alan.yukseklik - boyut.yukseklik;
  for (int adim = 0; adim < 16 && dolu(k); ++adim) {
    k.x += BASAMAK;
    k.y += BASAMAK;
    if (k.x > sag || k.y > alt) k = {alan.x + BASAMAK * (adim % 4), alan.y + BASAMAK * (adim % 4)};
  }
  return k;
}

std::string uygulama_adi(std::string_view adres) {
  auto sema = adres.find("://");
  if (sema != std::string_view::npos) adres.remove_prefix(sema + 3);
  adres = adres.substr(0, adres.find_first_of("?#"));
  auto bolu = std::min(adres.find('/'), adres.size());
  auto yetki = adres.substr(0, bolu);
  auto ana = yetki.substr(0, yetki.find(':'));  // the port is not part of it
  std::string ad = std::string(ana) + "_" + std::string(adres.substr(bolu));
  std::replace(ad.begin(), ad.end(), '/', '_');
  auto bas = ad.find_first_not_of('_');
  if (bas == std::string::npos) return "";
  return ad.substr(bas, ad.find_last_not_of('_') - bas + 1);
}

struct XYerlestirici::Ic {
  struct Istek {
    std::uint64_t kimlik = 0;
    std::optional<std::string> ad;  // none: a change of a window already launched
    XYerlesim y;
    bool odak = false;  // instead of a change: the window is to take the focus
    std::function<void(bool)> gidince;
  };
  // A launch and, once found, its window.
  struct Baslatma {
    std::string ad;
    XYerlesim y;
    Saat::time_point bitis;
    std::function<void(bool)> gidince;
    xcb_window_t pencere = XCB_WINDOW_NONE;
    bool eslendi = false;            // mapped, as far as the events have told
    bool tarayici_esledi = false;    // the browser has mapped it once: from then on it may be mapped by us
    bool yerlesti = false;           // placed at its first showing
    bool bizim_eslememiz = false;    // we mapped it again: its map is a showing, placed in full
    bool yakalandi = false;          // made unmanaged before its first map, which is then off the screen
    Saat::time_point yakalama_sonu;  // until when its browser's map is waited for so
    bool odak_bekliyor = false;
    std::optional<FizikselKonum> son_konum;  // without a place of its own: where it was when withdrawn
  };

  XBaglayici baglayici;
  std::function<std::vector<Monitor>()> monitorler;

  // The connection and what was asked of its server; none while the display is away.
  XBaglantisi c;
  xcb_window_t kok = XCB_WINDOW_NONE;
  xcb_atom_t motif = XCB_ATOM_NONE, durum = XCB_ATOM_NONE, ustte = XCB_ATOM_NONE, gorev_yok = XCB_ATOM_NONE,
             tasi = XCB_ATOM_NONE, etkin = XCB_ATOM_NONE, desteklenen = XCB_ATOM_NONE, kenarlar = XCB_ATOM_NONE;
  ortak::Tanimlayici uyandirma;

  mutable std::mutex kilit;
  bool duruyor = false;
  bool bagli = false;
  std::vector<Istek> istekler;
  std::map<std::uint64_t, xcb_window_t> yerlesenler;

  // --- the thread's own ---
  std::map<std::uint64_t, Baslatma> baslatmalar;
  std::set<xcb_window_t> adaylar;  // new top-level windows watched until they have a name
  bool istek_geldi = false;        // since the last try to connect
  std::thread iplik;

  void gonder(Istek i) {
    {
      std::lock_guard k(kilit);
      istekler.push_back(std::move(i));
    }
    uyandir();
  }
  void uyandir() {
    std::uint64_t bir = 1;
    (void)!::write(uyandirma.fd(), &bir, sizeof bir);
  }
  void yayinla(std::uint64_t kimlik, xcb_window_t p) {
    std::lock_guard k(kilit);
    if (p == XCB_WINDOW_NONE)
      yerlesenler.erase(kimlik);
    else
      yerlesenler[kimlik] = p;
  }
  std::uint64_t kimligi(const Baslatma& b) const {
    for (auto& [kimlik, x] : baslatmalar)
      if (&x == &b) return kimlik;
    return 0;
  }

  // --- connecting ---

  bool baglan() {
    auto yeni = baglayici();
    if (!yeni) return false;
    xcb_connection_t* x = yeni.get();
    kok = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    motif = atom_al(x, "_MOTIF_WM_HINTS");
    durum = atom_al(x, "_NET_WM_STATE");
    ustte = atom_al(x, "_NET_WM_STATE_ABOVE");
    gorev_yok = atom_al(x, "_NET_WM_STATE_SKIP_TASKBAR");
    tasi = atom_al(x, "_NET_MOVERESIZE_WINDOW");
    etkin = atom_al(x, "_NET_ACTIVE_WINDOW");
    desteklenen = atom_al(x, "_NET_SUPPORTED");
    kenarlar = atom_al(x, "_NET_FRAME_EXTENTS");
    // New top-level windows are seen from here on: only a window made after its launch is asked
    // for can be that launch's.
    const std::uint32_t maske = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    Yanit<xcb_generic_error_t> h(
        xcb_request_check(x, xcb_change_window_attributes_checked(x, kok, XCB_CW_EVENT_MASK, &maske)));
    if (h || xcb_connection_has_error(x)) return false;
    c = std::move(yeni);
    std::lock_guard k(kilit);
    bagli = true;
    return true;
  }

  // The server went: its windows went with it.
  void koptu() {
    c.reset();
    adaylar.clear();
    for (auto& [kimlik, b] : baslatmalar) {
      b = Baslatma{b.ad, b.y, b.bitis, b.gidince};
      yayinla(kimlik, XCB_WINDOW_NONE);
    }
    std::lock_guard k(kilit);
    bagli = false;
  }

  // --- requests ---

  // False once asked to stop. Taken before each event, so that a launch asked for before its
  // browser started is known when its window's creation is read.
  bool istekleri_al() {
    std::vector<Istek> yeni;
    {
      std::lock_guard k(kilit);
      if (duruyor) return false;
      yeni.swap(istekler);
    }
    istek_geldi |= !yeni.empty();
    for (auto& i : yeni) {
      if (i.ad) {
        baslatmalar[i.kimlik] = Baslatma{std::move(*i.ad), i.y, Saat::now() + BEKLEME_SURESI, std::move(i.gidince)};
        yayinla(i.kimlik, XCB_WINDOW_NONE);
        continue;
      }
      auto it = baslatmalar.find(i.kimlik);
      if (it == baslatmalar.end()) continue;
      auto& b = it->second;
      if (i.odak) {
        if (!b.y.gorunur) continue;
        if (b.eslendi && b.yerlesti)
          odakla(b.pencere);
        else
          b.odak_bekliyor = true;
        continue;
      }
      b.y = i.y;
      if (!b.y.gorunur) b.odak_bekliyor = false;
      if (b.pencere == XCB_WINDOW_NONE || !b.tarayici_esledi) continue;  // applied when it maps
      if (!b.y.gorunur) {
        if (b.eslendi) geri_cek(b);
      } else if (!b.eslendi) {
        yeniden_esle(b);
      } else if (b.yerlesti) {
        ipuclarini_uygula(b);
        geometri(b.pencere, b.y.boyut, b.y.konum);
      }
    }
    return true;
  }

  bool bekleyen_var() const {
    return std::any_of(baslatmalar.begin(), baslatmalar.end(),
                       [](const auto& b) { return b.second.pencere == XCB_WINDOW_NONE; });
  }

  Baslatma* pencerenin(xcb_window_t w) {
    for (auto& [_, b] : baslatmalar)
      if (b.pencere == w) return &b;
    return nullptr;
  }

  // --- events ---

  void isle(const xcb_generic_event_t* o) {
    switch (o->response_type & 0x7f) {
      case XCB_CREATE_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(o);
        if (e->parent == kok && !e->override_redirect && bekleyen_var()) izle(e->window);
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(o);
        if (e->atom == XCB_ATOM_WM_CLASS && adaylar.contains(e->window)) adini_oku(e->window);
        // The browser writes its own hints when it makes, maps or resizes a window: ours go back in
        // (before its first map too, so that a frameless window is never framed).
        if (e->atom == XCB_ATOM_WM_NORMAL_HINTS || e->atom == motif)
          if (auto* b = pencerenin(e->window)) ipuclarini_uygula(*b);
        break;
      }
      case XCB_MAP_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(o);
        // An unmanaged map is only ever the first map of a window caught for it (the root's copy of
        // the notice comes after the window's own, once it is withdrawn again).
        if (auto* b = pencerenin(e->window); b && !b->eslendi && (!e->override_redirect || b->yakalandi))
          eslendi(*b, e->override_redirect);
        break;
      }
      case XCB_UNMAP_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(o);
        if (auto* b = pencerenin(e->window)) b->eslendi = false;
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(o);
        adaylar.erase(e->window);
        for (auto it = baslatmalar.begin(); it != baslatmalar.end();) {
          if (it->second.pencere != e->window) {
            ++it;
            continue;
          }
          auto& b = it->second;
          // On the screen as asked: shown, and not waiting for a show of ours to map it again.
          const bool ekrandaydi = b.y.gorunur && !b.bizim_eslememiz;
          auto gidince = b.tarayici_esledi ? std::move(b.gidince) : nullptr;
          yayinla(it->first, XCB_WINDOW_NONE);
          it = baslatmalar.erase(it);
          if (gidince) gidince(ekrandaydi);
        }
        break;
      }
      default:
        break;  // errors about windows that went meanwhile among them
    }
  }

  // Select before reading, so a name set in between still arrives as an event.
  void izle(xcb_window_t w) {
    const std::uint32_t maske = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c.get(), w, XCB_CW_EVENT_MASK, &maske);
    adaylar.insert(w);
    adini_oku(w);
  }

  void adini_oku(xcb_window_t w) {
    Yanit<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c.get(), xcb_get_property(c.get(), 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!r || r->format != 8 || xcb_get_property_value_length(r.get()) == 0) return;
    auto* v = static_cast<const char*>(xcb_get_property_value(r.get()));
    const std::string_view deger(v, static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
    const auto ad = deger.substr(0, deger.find('\0'));  // the instance; the class follows it
    adaylar.erase(w);
    for (auto& [kimlik, b] : baslatmalar) {
      if (b.pencere != XCB_WINDOW_NONE || b.ad != ad) continue;
      b.pencere = w;
      ipuclarini_uygula(b);
      Yanit<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), w), nullptr));
      if (!a) return;
      if (a->map_state == XCB_MAP_STATE_UNMAPPED)
        yakala(b);
      else
        eslendi(b, a->override_redirect);
      return;
    }
  }

  // A window launched off the screen is taken out of the window manager's hands until it maps
  // (override-redirect): its first map then shows nothing, not even the frame the window manager
  // would draw for it at once, wherever the browser or the window manager would put it.
  void yakala(Baslatma& b) {
    Yanit<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), b.pencere), nullptr));
    if (!g || !ekran_disinda(g->x, g->y, g->width, g->height, *xcb_setup_roots_iterator(xcb_get_setup(c.get())).data))
      return;
    const std::uint32_t evet = 1;
    xcb_change_window_attributes(c.get(), b.pencere, XCB_CW_OVERRIDE_REDIRECT, &evet);
    b.yakalandi = true;
    b.yakalama_sonu = Saat::now() + YAKALAMA_SURESI;
  }

  // The window manager's again, like any window.
  void birak(Baslatma& b) {
    b.yakalandi = false;
    const std::uint32_t hayir = 0;
    xcb_change_window_attributes(c.get(), b.pencere, XCB_CW_OVERRIDE_REDIRECT, &hayir);
  }

  // Caught windows whose browser's map has not come: as if mapped and withdrawn, shown by us when
  // they are to show (a browser's map that was only late goes to the window manager). When to look
  // again.
  Saat::time_point yakalananlari_birak(Saat::time_point simdi) {
    auto sonraki = Saat::time_point::max();
    for (auto& [_, b] : baslatmalar) {
      if (!b.yakalandi) continue;
      if (simdi < b.yakalama_sonu) {
        sonraki = std::min(sonraki, b.yakalama_sonu);
        continue;
      }
      birak(b);
      b.tarayici_esledi = true;
      if (b.y.gorunur) yeniden_esle(b);
    }
    return sonraki;
  }

  // The window has mapped: by the browser (its first showing), by us (a showing), or by someone
  // else (the window manager bringing it back). `yonetimsiz`: without the window manager.
  void eslendi(Baslatma& b, bool yonetimsiz) {
    b.eslendi = true;
    b.tarayici_esledi = true;
    if (b.yakalandi) {
      birak(b);
      // Mapped before it was caught, it is the window manager's already; else it is off the screen,
      // and withdrawn again until it is to show, at its place.
      if (yonetimsiz) {
        b.eslendi = false;
        xcb_unmap_window(c.get(), b.pencere);
        if (b.y.gorunur) yeniden_esle(b);
        return;
      }
    }
    if (!b.y.gorunur) {
      // A window made hidden (its page loads at start) is withdrawn as soon as it maps.
      geri_cek(b);
      return;
    }
    if (!b.yerlesti || b.bizim_eslememiz) {
      yerlestir(b);
      return;
    }
    // The window manager dropped its states when it was withdrawn.
    durumlari_iste(b);
  }

  void yerlestir(Baslatma& b) {
    const bool ilk = !b.yerlesti;
    b.yerlesti = true;
    b.bizim_eslememiz = false;
    const xcb_window_t w = b.pencere;
    ipuclarini_uygula(b);
    durumlari_iste(b);
    auto konum = b.y.konum ? b.y.konum : b.son_konum;
    if (!konum && ilk) konum = yeni_konum(b);
    b.son_konum = b.y.konum ? std::nullopt : konum;
    geometri(w, b.y.boyut, konum);
    if (b.odak_bekliyor) odakla(w);
    b.odak_bekliyor = false;
    yayinla(kimligi(b), w);
  }

  // Centred on the pointer's monitor, past the windows placed that way before that are still shown.
  FizikselKonum yeni_konum(const Baslatma& b) {
    std::vector<FizikselKonum> oncekiler;
    for (auto& [_, x] : baslatmalar)
      if (&x != &b && x.eslendi && x.son_konum) oncekiler.push_back(*x.son_konum);
    std::optional<FizikselKonum> imlec;
    Yanit<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(c.get(), xcb_query_pointer(c.get(), kok), nullptr));
    if (p && p->same_screen) imlec = FizikselKonum{p->root_x, p->root_y};
    const auto* ekran = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    FizikselDikdortgen alan{0, 0, ekran->width_in_pixels, ekran->height_in_pixels};
    return yeni_pencere_konumu(b.y.boyut, imlec, monitorler ? monitorler() : std::vector<Monitor>{}, alan, oncekiler);
  }

  // Off the screen and out of the window manager's hands, the browser's window and page kept: a
  // window manager withdraws a window that is unmapped, and one already iconified on the message.
  void geri_cek(Baslatma& b) {
    const xcb_window_t w = b.pencere;
    if (!b.y.konum && b.yerlesti) b.son_konum = dis_konum(w);
    // Unmapped from now on, for a show that comes before the server's notice does.
    b.eslendi = false;
    b.bizim_eslememiz = false;
    xcb_unmap_window(c.get(), w);
    xcb_unmap_notify_event_t e{};
    e.response_type = XCB_UNMAP_NOTIFY;
    e.event = kok;
    e.window = w;
    koke_olay_gonder(e);
  }

  // A withdrawn window shown again: its states and hints are there when the window manager takes it,
  // and asked for once more when it has mapped (the browser may rewrite them meanwhile).
  void yeniden_esle(Baslatma& b) {
    const xcb_window_t w = b.pencere;
    std::vector<xcb_atom_t> durumlar;
    if (b.y.hep_ustte) durumlar.push_back(ustte);
    if (!b.y.gorev_cubugunda) durumlar.push_back(gorev_yok);
    xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, durum, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(durumlar.size()), durumlar.data());
    ipuclarini_uygula(b);
    auto konum = b.y.konum ? b.y.konum : b.son_konum;
    // Shown for the first time without a place of its own: where a new window goes, before it maps.
    if (!konum && !b.yerlesti) b.son_konum = konum = yeni_konum(b);
    yapilandir(w, b.y.boyut, konum);
    if (konum) konumu_bildir(w);
    b.bizim_eslememiz = true;
    xcb_map_window(c.get(), w);
  }

  // A window manager maps a window whose hints give no place of its own where it likes (xfwm4:
  // centred), not where the window is; the browser's hints, which give one, may not be there yet.
  void konumu_bildir(xcb_window_t w) {
    auto n = ozellik(w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
    n.resize(18, 0);
    if (n[0] & (IPUCU_KULLANICI_KONUMU | IPUCU_PROGRAM_KONUMU)) return;
    n[0] |= IPUCU_PROGRAM_KONUMU;
    xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        n.data());
  }

  std::vector<std::uint32_t> ozellik(xcb_window_t w, xcb_atom_t ad, xcb_atom_t tur, std::uint32_t uzunluk) {
    Yanit<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c.get(), xcb_get_property(c.get(), 0, w, ad, tur, 0, uzunluk), nullptr));
    if (!r || r->format != 32) return {};
    auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return {v, v + xcb_get_property_value_length(r.get()) / 4};
  }

  // What the window allows and its size limits, merged into the browser's own hints; written only
  // when that changes them, so that our own write does not come back as work.
  void ipuclarini_uygula(const Baslatma& b) {
    const xcb_window_t w = b.pencere;
    auto m = ozellik(w, motif, motif, 5);
    auto yeni_m = motif_ipuclari(m, b.y);
    if (m.size() != yeni_m.size() || !std::equal(m.begin(), m.end(), yeni_m.begin()))
      if (b.y.cercevesiz || yeni_m[0] & MOTIF_ISLEVLER)
        xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, yeni_m.data());
    auto n = ozellik(w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
    auto yeni_n = boyut_ipuclari(n, b.y);
    if (n.size() != yeni_n.size() || !std::equal(n.begin(), n.end(), yeni_n.begin()))
      if (b.y.en_az || !b.y.boyutlanir)
        xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            yeni_n.data());
  }

  void durumlari_iste(const Baslatma& b) {
    if (b.y.hep_ustte) durum_ekle(b.pencere, ustte);
    if (!b.y.gorev_cubugunda) durum_ekle(b.pencere, gorev_yok);
  }

  // The outer place of a window on the screen: its inner place less the frame.
  std::optional<FizikselKonum> dis_konum(xcb_window_t w) {
    Yanit<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c.get(), xcb_translate_coordinates(c.get(), w, kok, 0, 0), nullptr));
    if (!t) return std::nullopt;
    auto k = ozellik(w, kenarlar, XCB_ATOM_CARDINAL, 4);
    k.resize(4, 0);  // left, right, top, bottom
    return FizikselKonum{t->dst_x - static_cast<std::int32_t>(k[0]), t->dst_y - static_cast<std::int32_t>(k[2])};
  }

  // To the window manager, through the root window. The server takes 32 bytes from the sender, and
  // most event structs are shorter: the rest would be whatever lay beside them.
  template <class Olay>
  void koke_olay_gonder(const Olay& olay) {
    static_assert(std::is_trivially_copyable_v<Olay> && sizeof(Olay) <= 32);
    alignas(4) char tampon[32] = {};
    std::memcpy(tampon, &olay, sizeof olay);
    xcb_send_event(c.get(), 0, kok, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, tampon);
  }

  void koke_gonder(xcb_window_t w, xcb_atom_t tur, const std::uint32_t (&veri)[5]) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.type = tur;
    std::memcpy(m.data.data32, veri, sizeof veri);
    koke_olay_gonder(m);
  }

  void durum_ekle(xcb_window_t w, xcb_atom_t a) { koke_gonder(w, durum, {DURUM_EKLE, a, 0, KAYNAK_ARAC, 0}); }

  // Whether a window manager runs that follows requests of that kind.
  bool yonetici_destekler(xcb_atom_t istek) {
    auto a = ozellik(kok, desteklenen, XCB_ATOM_ATOM, 4096);
    return std::find(a.begin(), a.end(), istek) != a.end();
  }

  void odakla(xcb_window_t w) {
    if (yonetici_destekler(etkin)) {
      koke_gonder(w, etkin, {KAYNAK_ARAC, XCB_CURRENT_TIME, 0, 0, 0});
      return;
    }
    const std::uint32_t ustte_yigin = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c.get(), w, XCB_CONFIG_WINDOW_STACK_MODE, &ustte_yigin);
    xcb_set_input_focus(c.get(), XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
  }

  // The outer place and the inner size; through the window manager when there is one, as it would
  // answer a configure request from a window it frames in its own way.
  void geometri(xcb_window_t w, FizikselBoyut boyut, std::optional<FizikselKonum> konum) {
    if (yonetici_destekler(tasi)) {
      std::uint32_t bayrak = XCB_GRAVITY_NORTH_WEST | (1u << 10) | (1u << 11) | (KAYNAK_ARAC << 12);
      if (konum) bayrak |= (1u << 8) | (1u << 9);
      const std::uint32_t x = konum ? static_cast<std::uint32_t>(konum->x) : 0;
      const std::uint32_t y = konum ? static_cast<std::uint32_t>(konum->y) : 0;
      koke_gonder(w, tasi, {bayrak, x, y, boyut.genislik, boyut.yukseklik});
      return;
    }
    yapilandir(w, boyut, konum);
  }

  // Straight to the server: a window no one manages (not yet, or no window manager runs).
  void yapilandir(xcb_window_t w, FizikselBoyut boyut, std::optional<FizikselKonum> konum) {
    std::vector<std::uint32_t> degerler;
    std::uint16_t maske = XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    if (konum) {
      maske |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
      degerler = {static_cast<std::uint32_t>(konum->x), static_cast<std::uint32_t>(konum->y)};
    }
    degerler.push_back(boyut.genislik);
    degerler.push_back(boyut.yukseklik);
    xcb_configure_window(c.get(), w, maske, degerler.data());
  }

  void eskileri_at() {
    const auto simdi = Saat::now();
    for (auto it = baslatmalar.begin(); it != baslatmalar.end();) {
      if (it->second.pencere == XCB_WINDOW_NONE && it->second.bitis <= simdi)
        it = baslatmalar.erase(it);
      else
        ++it;
    }
    if (!bekleyen_var()) adaylar.clear();
  }

  // Waits for the wake-up, the connection's events (when there is one) or `sure` (-1: no limit).
  void bekle(int sure) {
    pollfd p[2] = {{uyandirma.fd(), POLLIN, 0}, {c ? xcb_get_file_descriptor(c.get()) : -1, POLLIN, 0}};
    ::poll(p, c ? 2 : 1, sure);
    if (p[0].revents & POLLIN) {
      std::uint64_t n;
      (void)!::read(uyandirma.fd(), &n, sizeof n);
    }
  }

  void calistir() {
    auto bekleme = ILK_BAGLANMA_BEKLEMESI;
    auto sonraki = Saat::now();
    for (;;) {
      if (!istekleri_al()) return;
      if (!c) {
        // Without a display: at the time of the next try, or at once when something is asked.
        if (Saat::now() >= sonraki || istek_geldi) {
          istek_geldi = false;
          if (baglan()) {
            bekleme = ILK_BAGLANMA_BEKLEMESI;
            continue;
          }
          sonraki = Saat::now() + bekleme;
          bekleme = std::min(bekleme * 2, EN_UZUN_BAGLANMA_BEKLEMESI);
        }
        bekle(static_cast<int>(
            std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(sonraki - Saat::now()).count())));
        continue;
      }
      while (Yanit<xcb_generic_event_t> o{xcb_poll_for_event(c.get())}) {
        if (!istekleri_al()) return;
        isle(o.get());
      }
      if (xcb_connection_has_error(c.get())) {
        koptu();
        sonraki = Saat::now() + bekleme;
        continue;
      }
      eskileri_at();
      auto simdi = Saat::now();
      auto sonraki = yakalananlari_birak(simdi);
      xcb_flush(c.get());
      // The next look for launches that never came, or for caught windows.
      if (bekleyen_var()) sonraki = std::min(sonraki, simdi + std::chrono::seconds(60));
      bekle(sonraki == Saat::time_point::max()
                ? -1
                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(sonraki - simdi).count()));
    }
  }
};

std::unique_ptr<XYerlestirici> XYerlestirici::baslat(XBaglayici baglan, std::function<std::vector<Monitor>()> monitorler) {
  if (!baglan) return nullptr;
  auto ic = std::make_unique<Ic>();
  ic->baglayici = std::move(baglan);
  ic->monitorler = std::move(monitorler);
  ic->uyandirma = ortak::Tanimlayici(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!ic->uyandirma.acik()) return nullptr;
  // The first connection before the thread starts, so that windows made right after this are seen.
  ic->baglan();
  ic->iplik = std::thread([i = ic.get()] {
    pthread_setname_np(pthread_self(), "yerlesim");
    i->calistir();
  });
  return std::unique_ptr<XYerlestirici>(new XYerlestirici(std::move(ic)));
}

XYerlestirici::XYerlestirici(std::unique_ptr<Ic> ic) : ic_(std::move(ic)) {}

XYerlestirici::~XYerlestirici() {
  {
    std::lock_guard k(ic_->kilit);
    ic_->duruyor = true;
  }
  ic_->uyandir();
  ic_->iplik.join();
}

void XYerlestirici::bekle(std::uint64_t kimlik, std::string ad, XYerlesim y, std::function<void(bool)> gidince) {
  ic_->gonder({kimlik, std::move(ad), y, false, std::move(gidince)});
}

void XYerlestirici::degistir(std::uint64_t kimlik, XYerlesim y) { ic_->gonder({kimlik, std::nullopt, y}); }

void XYerlestirici::odakla(std::uint64_t kimlik) { ic_->gonder({kimlik, std::nullopt, {}, true}); }

std::uint32_t XYerlestirici::yerlestirilen(std::uint64_t kimlik) const {
  std::lock_guard k(ic_->kilit);
  auto it = ic_->yerlesenler.find(kimlik);
  return it == ic_->yerlesenler.end() ? 0 : it->second;
}

bool XYerlestirici::bagli() const {
  std::lock_guard k(ic_->kilit);
  return ic_->bagli;
}

}  // namespace masaustu
