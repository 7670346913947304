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
#include <vector>

#include "ortak/tanimlayici.hpp"

namespace masaustu {

namespace {

using Saat = std::chrono::steady_clock;

// A launch whose window has not come by then never will (the browser failed, or was closed).
constexpr auto BEKLEME_SURESI = std::chrono::minutes(3);

struct Serbest {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Yanit = std::unique_ptr<T, Serbest>;

constexpr std::uint32_t MOTIF_SUSLEMELER = 1u << 1;  // the hints' decorations field counts
constexpr std::uint32_t DURUM_EKLE = 1;
// As a pager or tool asks, not as the window's own client: window managers follow these.
constexpr std::uint32_t KAYNAK_ARAC = 2;

xcb_atom_t atom_al(xcb_connection_t* c, std::string_view ad) {
  Yanit<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(ad.size()), ad.data()), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::uint32_t piksel(double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 1L, 32767L)); }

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
  return y;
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
  };
  // A launch and, once found, its window.
  struct Baslatma {
    std::string ad;
    XYerlesim y;
    Saat::time_point bitis;
    xcb_window_t pencere = XCB_WINDOW_NONE;
    bool yerlesti = false;
    bool odak_bekliyor = false;
  };

  XBaglantisi c;
  xcb_window_t kok = XCB_WINDOW_NONE;
  xcb_atom_t motif = XCB_ATOM_NONE, durum = XCB_ATOM_NONE, ustte = XCB_ATOM_NONE, gorev_yok = XCB_ATOM_NONE,
             tasi = XCB_ATOM_NONE, etkin = XCB_ATOM_NONE, desteklenen = XCB_ATOM_NONE;
  ortak::Tanimlayici uyandirma;

  mutable std::mutex kilit;
  bool duruyor = false;
  std::vector<Istek> istekler;
  std::map<std::uint64_t, xcb_window_t> yerlesenler;

  // --- the thread's own ---
  std::map<std::uint64_t, Baslatma> baslatmalar;
  std::set<xcb_window_t> adaylar;  // new top-level windows watched until they have a name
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

  // False once asked to stop. Taken before each event, so that a launch asked for before its
  // browser started is known when its window's creation is read.
  bool istekleri_al() {
    std::vector<Istek> yeni;
    {
      std::lock_guard k(kilit);
      if (duruyor) return false;
      yeni.swap(istekler);
    }
    for (auto& i : yeni) {
      if (i.ad) {
        baslatmalar[i.kimlik] = Baslatma{std::move(*i.ad), i.y, Saat::now() + BEKLEME_SURESI};
        yayinla(i.kimlik, XCB_WINDOW_NONE);
        continue;
      }
      auto it = baslatmalar.find(i.kimlik);
      if (it == baslatmalar.end()) continue;
      if (i.odak) {
        if (it->second.yerlesti)
          odakla(it->second.pencere);
        else
          it->second.odak_bekliyor = true;
        continue;
      }
      it->second.y = i.y;
      if (it->second.yerlesti) geometri(it->second.pencere, i.y);
    }
    return true;
  }

  bool bekleyen_var() const {
    return std::any_of(baslatmalar.begin(), baslatmalar.end(),
                       [](const auto& b) { return b.second.pencere == XCB_WINDOW_NONE; });
  }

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
        break;
      }
      case XCB_MAP_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(o);
        for (auto& [_, b] : baslatmalar)
          if (b.pencere == e->window && !b.yerlesti) yerlestir(b);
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
          yayinla(it->first, XCB_WINDOW_NONE);
          it = baslatmalar.erase(it);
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
      Yanit<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), w), nullptr));
      if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) yerlestir(b);
      return;
    }
  }

  void yerlestir(Baslatma& b) {
    b.yerlesti = true;
    const xcb_window_t w = b.pencere;
    if (b.y.cercevesiz) {
      const std::uint32_t ipucu[5] = {MOTIF_SUSLEMELER, 0, 0, 0, 0};
      xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, ipucu);
    }
    if (b.y.hep_ustte) durum_ekle(w, ustte);
    if (!b.y.gorev_cubugunda) durum_ekle(w, gorev_yok);
    geometri(w, b.y);
    if (b.odak_bekliyor) odakla(w);
    b.odak_bekliyor = false;
    for (auto& [kimlik, x] : baslatmalar)
      if (&x == &b) yayinla(kimlik, w);
  }

  void koke_gonder(xcb_window_t w, xcb_atom_t tur, const std::uint32_t (&veri)[5]) {
    xcb_client_message_event_t m;
    std::memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.type = tur;
    std::memcpy(m.data.data32, veri, sizeof veri);
    xcb_send_event(c.get(), 0, kok, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
  }

  void durum_ekle(xcb_window_t w, xcb_atom_t a) { koke_gonder(w, durum, {DURUM_EKLE, a, 0, KAYNAK_ARAC, 0}); }

  // Whether a window manager runs that follows requests of that kind.
  bool yonetici_destekler(xcb_atom_t istek) {
    Yanit<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c.get(), xcb_get_property(c.get(), 0, kok, desteklenen, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!r || r->format != 32) return false;
    auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    auto n = static_cast<std::size_t>(xcb_get_property_value_length(r.get())) / sizeof(xcb_atom_t);
    return std::find(a, a + n, istek) != a + n;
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
  void geometri(xcb_window_t w, const XYerlesim& y) {
    if (yonetici_destekler(tasi)) {
      std::uint32_t bayrak = XCB_GRAVITY_NORTH_WEST | (1u << 10) | (1u << 11) | (KAYNAK_ARAC << 12);
      if (y.konum) bayrak |= (1u << 8) | (1u << 9);
      const std::uint32_t x = y.konum ? static_cast<std::uint32_t>(y.konum->x) : 0;
      const std::uint32_t yy = y.konum ? static_cast<std::uint32_t>(y.konum->y) : 0;
      koke_gonder(w, tasi, {bayrak, x, yy, y.boyut.genislik, y.boyut.yukseklik});
      return;
    }
    std::vector<std::uint32_t> degerler;
    std::uint16_t maske = XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    if (y.konum) {
      maske |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
      degerler = {static_cast<std::uint32_t>(y.konum->x), static_cast<std::uint32_t>(y.konum->y)};
    }
    degerler.push_back(y.boyut.genislik);
    degerler.push_back(y.boyut.yukseklik);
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

  void calistir() {
    pollfd p[2] = {{xcb_get_file_descriptor(c.get()), POLLIN, 0}, {uyandirma.fd(), POLLIN, 0}};
    for (;;) {
      if (!istekleri_al()) return;
      while (Yanit<xcb_generic_event_t> o{xcb_poll_for_event(c.get())}) {
        if (!istekleri_al()) return;
        isle(o.get());
      }
      // The display has gone: nothing is placed any more.
      if (xcb_connection_has_error(c.get())) return;
      eskileri_at();
      xcb_flush(c.get());
      int sure = -1;
      if (bekleyen_var()) sure = 60'000;  // the next look for launches that never came
      p[0].revents = p[1].revents = 0;
      ::poll(p, 2, sure);
      if (p[1].revents & POLLIN) {
        std::uint64_t n;
        (void)!::read(uyandirma.fd(), &n, sizeof n);
      }
    }
  }
};

std::unique_ptr<XYerlestirici> XYerlestirici::baslat(const XBaglayici& baglan) {
  auto ic = std::make_unique<Ic>();
  ic->c = baglan ? baglan() : nullptr;
  if (!ic->c) return nullptr;
  xcb_connection_t* c = ic->c.get();
  ic->kok = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  ic->motif = atom_al(c, "_MOTIF_WM_HINTS");
  ic->durum = atom_al(c, "_NET_WM_STATE");
  ic->ustte = atom_al(c, "_NET_WM_STATE_ABOVE");
  ic->gorev_yok = atom_al(c, "_NET_WM_STATE_SKIP_TASKBAR");
  ic->tasi = atom_al(c, "_NET_MOVERESIZE_WINDOW");
  ic->etkin = atom_al(c, "_NET_ACTIVE_WINDOW");
  ic->desteklenen = atom_al(c, "_NET_SUPPORTED");
  // New top-level windows are seen from here on: only a window made after its launch is asked
  // for can be that launch's.
  const std::uint32_t maske = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  Yanit<xcb_generic_error_t> h(
      xcb_request_check(c, xcb_change_window_attributes_checked(c, ic->kok, XCB_CW_EVENT_MASK, &maske)));
  if (h || xcb_connection_has_error(c)) return nullptr;
  ic->uyandirma = ortak::Tanimlayici(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!ic->uyandirma.acik()) return nullptr;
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

void XYerlestirici::bekle(std::uint64_t kimlik, std::string ad, XYerlesim y) {
  ic_->gonder({kimlik, std::move(ad), y});
}

void XYerlestirici::degistir(std::uint64_t kimlik, XYerlesim y) { ic_->gonder({kimlik, std::nullopt, y}); }

void XYerlestirici::odakla(std::uint64_t kimlik) { ic_->gonder({kimlik, std::nullopt, {}, true}); }

std::uint32_t XYerlestirici::yerlestirilen(std::uint64_t kimlik) const {
  std::lock_guard k(ic_->kilit);
  auto it = ic_->yerlesenler.find(kimlik);
  return it == ic_->yerlesenler.end() ? 0 : it->second;
}

}  // namespace masaustu
