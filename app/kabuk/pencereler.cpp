#include "app/kabuk/pencereler.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

namespace app {

using masaustu::FizikselBoyut;
using masaustu::FizikselKonum;
using masaustu::PencereAyari;

namespace {

constexpr std::string_view PENCERE_SAYFASI_BASLIGI = "Ravez Oduvavi";

// A physical coordinate: nearest integer (halves away from zero), within 32 bits, 0 for NaN.
std::int32_t tam_sayi(double v) {
  if (std::isnan(v)) return 0;
  constexpr double en_az = std::numeric_limits<std::int32_t>::min();
  constexpr double en_cok = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::round(v), en_az, en_cok));
}

// Between `alt` and `ust`; a NaN stays NaN.
double sinirla(double v, double alt, double ust) { return std::min(std::max(v, alt), ust); }

// A point or size given in logical or physical pixels, in physical pixels at `olcek`.
std::pair<double, double> fiziksel(const masaustu::Olcu& o, double olcek) {
  return o.mantiksal ? std::pair{o.x * olcek, o.y * olcek} : std::pair{o.x, o.y};
}

}  // namespace

PencereAyari pencere_ayari(std::string_view etiket) {
  PencereAyari a;
  a.etiket = std::string(etiket);
  a.gorunur = false;
  if (etiket == AYARLAR_ETIKETI) {
    a.baslik = std::string(PENCERE_SAYFASI_BASLIGI);
    a.boyut = {920, 640};
    a.en_az = masaustu::MantiksalBoyut{760, 480};
    return a;
  }
  if (etiket == YENILIKLER_ETIKETI) {
    a.baslik = "Yenilikler";
    a.boyut = {520, 620};
  } else {
    a.baslik = "Cihaz Ekle";
    a.boyut = {560, 640};
  }
  a.boyutlanir = a.kucultulur = a.buyutulur = false;
  return a;
}

PencereAyari panel_ayari() {
  PencereAyari a;
  a.etiket = std::string(PANEL_ETIKETI);
  a.baslik = std::string(PENCERE_SAYFASI_BASLIGI);
  a.boyut = {380, 560};
  a.boyutlanir = false;
  a.gorunur = false;
  a.saydam = true;
  a.cercevesiz = true;
  a.hep_ustte = true;
  a.odaklanir = false;
  a.gorev_cubugunda = false;
  a.golge = true;
  // Zoom in another window (the browser keeps it per host) must not reach the panel.
  a.ayri_yakinlastirma = true;
  return a;
}

void pencere_ac(const Kabuk& kabuk, masaustu::Uygulama& uygulama, std::string_view etiket) {
  // On the main thread, so that two openings of one label never both create it.
  (void)uygulama.ana_iplikte([&u = uygulama, uyu = kabuk.uyu, etiket = std::string(etiket)] {
    if (auto p = u.pencere(etiket)) {
      (void)p->kucultmeyi_kaldir();
      (void)p->goster();
      (void)p->odakla();
      return;
    }
    auto p = u.pencere_olustur(pencere_ayari(etiket));
    if (!p) {
      std::fputs(fmt::format("{} penceresi açılamadı: {}\n", etiket, p.error().mesaj).c_str(), stderr);
      return;
    }
    try {
      std::thread([uyu, p = *p] { pencereyi_sonra_goster(uyu, p); }).detach();
    } catch (const std::system_error&) {
      // Without the thread the page still shows its window when its first status arrives.
    }
  });
}

void pencereyi_sonra_goster(const std::function<void(std::chrono::nanoseconds)>& uyu, const masaustu::Pencere& pencere) {
  uyu(SONRA_GOSTER_BEKLEMESI);
  auto gorunur = pencere.gorunur_mu();
  if (!gorunur || *gorunur) return;
  (void)pencere.goster();
  (void)pencere.odakla();
}

void kendiliginden_ac(Kabuk& kabuk, masaustu::Uygulama& uygulama, std::string_view etiket) {
  auto simdi = kabuk.saat->monoton();
  kabuk.kendiliginden_acilis.ile([&](std::optional<ortak::MonotonZaman>& t) { t = simdi; });
  pencere_ac(kabuk, uygulama, etiket);
}

ortak::Sonuc<> menu_penceresi_kur(masaustu::Uygulama& uygulama) {
  auto p = uygulama.pencere_olustur(panel_ayari());
  if (!p) return ortak::hata(p.error());
  return {};
}

void menu_goster(Kabuk& kabuk, masaustu::Uygulama& uygulama, const masaustu::SimgeDikdortgeni& simge) {
  auto panel = uygulama.pencere(PANEL_ETIKETI);
  // Its browser window can go (the user closed it, or it never came): the tray makes it again.
  if (!panel) {
    if (auto r = menu_penceresi_kur(uygulama); !r) {
      std::fputs(fmt::format("menü paneli kurulamadı: {}\n", r.error().mesaj).c_str(), stderr);
      return;
    }
    panel = uygulama.pencere(PANEL_ETIKETI);
    if (!panel) return;
  }
  if (auto gorunur = panel->gorunur_mu(); gorunur && *gorunur) {
    (void)panel->gizle();
    return;
  }
  // The click that took the focus from the open panel has just hidden it: this click closes it.
  bool korunuyor = kabuk.menu_son_gizlenme.ile([&](const std::optional<ortak::MonotonZaman>& son) {
    if (!son) return false;
    auto simdi = kabuk.saat->monoton();
    return *son > simdi || simdi - *son < PANEL_KORUMASI;
  });
  if (korunuyor) return;
  kabuk.son_simge.ile([&](std::optional<masaustu::SimgeDikdortgeni>& s) { s = simge; });
  panel_yerlestir(uygulama, *panel, simge);
  (void)panel->goster();
  (void)panel->odakla();
  uygulama.yay(PANEL_ACILDI_OLAYI, nullptr);
}

void panel_yerlestir(masaustu::Uygulama& uygulama, const masaustu::Pencere& panel,
                     const masaustu::SimgeDikdortgeni& simge) {
  auto monitor_bul = [&](double x, double y) { return uygulama.monitor_bul(x, y); };
  // The screen's scale, not the page's: the browser's zoom is in the page's. The page's stands in
  // where no monitor is known, and finds the monitor of an icon given in logical pixels.
  double olcek = panel.olcek().value_or(1.0);
  auto [ix, iy] = fiziksel(simge.konum, olcek);
  auto [iw, ih] = fiziksel(simge.boyut, olcek);
  if (auto m = monitor_bul(ix + iw / 2, iy + ih / 2)) olcek = m->olcek;
  auto boyut = panel.dis_boyut().value_or(FizikselBoyut{});
  (void)panel.konum_ayarla(panel_konumu(olcek, simge, boyut, monitor_bul));
}

void panel_boyutlandi(Kabuk& kabuk, masaustu::Uygulama& uygulama, const masaustu::Pencere& panel) {
  if (!panel.gorunur_mu().value_or(false)) return;
  auto simge = kabuk.son_simge.kopya();
  if (simge) panel_yerlestir(uygulama, panel, *simge);
}

void panel_odagi_kaybetti(Kabuk& kabuk, const masaustu::Pencere& panel) {
  auto simdi = kabuk.saat->monoton();
  bool acilis_suruyor = kabuk.kendiliginden_acilis.ile([&](const std::optional<ortak::MonotonZaman>& t) {
    return t && simdi >= *t && simdi - *t < KENDILIGINDEN_ACILIS_SURESI;
  });
  // A panel hidden already (the icon, menu_kapat) only guards the icon below.
  if (acilis_suruyor && panel.gorunur_mu().value_or(false)) {
    (void)panel.odakla();
    return;
  }
  (void)panel.gizle();
  kabuk.menu_son_gizlenme.ile([&](std::optional<ortak::MonotonZaman>& son) { son = simdi; });
}

FizikselKonum panel_konumu(double olcek, const masaustu::SimgeDikdortgeni& simge, FizikselBoyut panel,
                           const std::function<std::optional<masaustu::Monitor>(double, double)>& monitor_bul) {
  auto [ix, iy] = fiziksel(simge.konum, olcek);
  auto [iw, ih] = fiziksel(simge.boyut, olcek);
  double pw = panel.genislik, ph = panel.yukseklik;
  double m = 6 * olcek;
  double cx = ix + iw / 2, cy = iy + ih / 2;
  double x = cx - pw / 2, y = iy + ih + m;
  if (auto monitor = monitor_bul(cx, cy)) {
    const auto& a = monitor->calisma_alani;
    double wx = a.x, wy = a.y, ww = a.genislik, wh = a.yukseklik;
    if (wy + wh / 2 < iy) y = iy - ph - m;  // the icon is in the lower half: the panel opens above it
    x = sinirla(x, wx + m, std::max(wx + m, wx + ww - pw - m));
    y = sinirla(y, wy, std::max(wy, wy + wh - ph));
  }
  return {tam_sayi(x), tam_sayi(y)};
}

}  // namespace app
