#include "masaustu/x_yerlestirici.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "masaustu/x_masaustu.hpp"
#include "masaustu/x_pencereleri.hpp"
#include "ortak/tanimlayici.hpp"

namespace masaustu {

namespace {

using Saat = std::chrono::steady_clock;

// Connecting again after the display went: the first wait, doubled up to the longest.
constexpr std::chrono::milliseconds ILK_BAGLANMA_BEKLEMESI{250};
constexpr std::chrono::milliseconds EN_UZUN_BAGLANMA_BEKLEMESI{5000};

struct Serbest {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Yanit = std::unique_ptr<T, Serbest>;

}  // namespace

void XKapatici::operator()(xcb_connection_t* c) const { xcb_disconnect(c); }

XBaglayici x_baglayici(std::string gorunum) {
  return [gorunum = std::move(gorunum)]() -> XBaglantisi {
    XBaglantisi c(xcb_connect(gorunum.empty() ? nullptr : gorunum.c_str(), nullptr));
    if (xcb_connection_has_error(c.get())) return nullptr;
    return c;
  };
}

// The thread, its connection and its event loop; what the windows do is XPencereleri's.
struct XYerlestirici::Ic {
  struct Istek {
    std::uint64_t kimlik = 0;
    std::optional<std::string> ad;  // none: a change of a window already launched
    XYerlesim y;
    bool odak = false;  // instead of a change: the window is to take the focus
    std::function<void(bool)> gidince;
  };

  XBaglayici baglayici;
  ortak::Tanimlayici uyandirma;

  mutable std::mutex kilit;
  bool duruyor = false;
  bool bagli = false;
  std::vector<Istek> istekler;
  std::map<std::uint64_t, xcb_window_t> yerlesenler;

  // --- the thread's own ---
  // The connection and what was asked of its server; none while the display is away.
  XBaglantisi c;
  std::unique_ptr<XMasaustu> masa;
  XPencereleri pencereler;
  std::set<xcb_window_t> adaylar;  // new top-level windows watched until they have a name
  bool istek_geldi = false;        // since the last try to connect
  std::thread iplik;

  explicit Ic(XYerlestiriciAyari ayar)
      : pencereler(std::move(ayar), [this](std::uint64_t kimlik, xcb_window_t p) { yayinla(kimlik, p); }) {}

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

  // --- connecting ---

  bool baglan() {
    auto yeni = baglayici();
    if (!yeni) return false;
    xcb_connection_t* x = yeni.get();
    auto yeni_masa = std::make_unique<XMasaustu>(x);
    // New top-level windows are seen from here on: only a window made after its launch is asked
    // for can be that launch's.
    const std::uint32_t maske = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    Yanit<xcb_generic_error_t> h(
        xcb_request_check(x, xcb_change_window_attributes_checked(x, yeni_masa->kok(), XCB_CW_EVENT_MASK, &maske)));
    if (h || xcb_connection_has_error(x)) return false;
    c = std::move(yeni);
    masa = std::move(yeni_masa);
    pencereler.baglandi(masa.get());
    std::lock_guard k(kilit);
    bagli = true;
    return true;
  }

  // The server went: its windows went with it.
  void koptu() {
    pencereler.baglandi(nullptr);
    masa.reset();
    c.reset();
    adaylar.clear();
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
      if (i.ad)
        pencereler.bekle(i.kimlik, std::move(*i.ad), i.y, std::move(i.gidince));
      else if (i.odak)
        pencereler.odakla(i.kimlik);
      else
        pencereler.degistir(i.kimlik, i.y);
    }
    return true;
  }

  // --- events ---

  void isle(const xcb_generic_event_t* o) {
    switch (o->response_type & 0x7f) {
      case XCB_CREATE_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(o);
        if (e->parent == masa->kok() && !e->override_redirect && pencereler.bekleyen_var()) izle(e->window);
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(o);
        if (e->atom == XCB_ATOM_WM_CLASS && adaylar.contains(e->window)) adini_oku(e->window);
        if (e->atom == XCB_ATOM_WM_NORMAL_HINTS || e->atom == masa->motif()) pencereler.ipuclari_degisti(e->window);
        break;
      }
      case XCB_MAP_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(o);
        pencereler.eslendi(e->window, e->override_redirect);
        break;
      }
      case XCB_UNMAP_NOTIFY:
        pencereler.esleme_kalkti(reinterpret_cast<const xcb_unmap_notify_event_t*>(o)->window);
        break;
      case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(o);
        adaylar.erase(e->window);
        pencereler.yok_edildi(e->window);
        break;
      }
      default:
        break;  // errors about windows that went meanwhile among them
    }
  }

  // Select before reading, so a name set in between still arrives as an event.
  void izle(xcb_window_t w) {
    masa->izle(w);
    adaylar.insert(w);
    adini_oku(w);
  }

  void adini_oku(xcb_window_t w) {
    auto ad = masa->sinif_adi(w);
    if (!ad) return;
    adaylar.erase(w);
    pencereler.adlandi(w, *ad);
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
      const auto simdi = Saat::now();
      const auto bakis = pencereler.zaman_gecti(simdi);
      if (!pencereler.bekleyen_var()) adaylar.clear();
      xcb_flush(c.get());
      bekle(bakis == Saat::time_point::max()
                ? -1
                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(bakis - simdi).count()));
    }
  }
};

std::unique_ptr<XYerlestirici> XYerlestirici::baslat(XBaglayici baglan, XYerlestiriciAyari ayar) {
  if (!baglan) return nullptr;
  auto ic = std::make_unique<Ic>(std::move(ayar));
  ic->baglayici = std::move(baglan);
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
