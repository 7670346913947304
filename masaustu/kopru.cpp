// The web bridge's page protocol: a window's checks (its secret, its page load), the pages'
// commands and framework operations, each page's ordered queue for its stream, and the watcher that
// opens browser windows and notices pages that went away. Requests come in already read from the
// HTTP server (kopru_sunucusu.cpp).
#include "masaustu/kopru.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <fmt/format.h>

#include "masaustu/kopru_ic.hpp"
#include "masaustu/olay_kuyrugu.hpp"
#include "masaustu/uygulama.hpp"
#include "ortak/json_yaz.hpp"
#include "ortak/onaltilik.hpp"

namespace masaustu {

using namespace kopru_ici;

namespace {

const Deger* uye(const Deger& d, std::string_view ad) {
  auto* n = d.al<Deger::Nesne>();
  if (!n) return nullptr;
  const Deger* r = nullptr;
  for (auto& u : *n) {
    if (u.ad != ad) continue;
    if (r) return nullptr;  // given twice
    r = &u.deger;
  }
  return r;
}

std::optional<std::string> metin_uyesi(const Deger& d, std::string_view ad) {
  auto* u = uye(d, ad);
  if (!u) return std::nullopt;
  auto* m = u->al<std::string>();
  if (!m) return std::nullopt;
  return *m;
}

std::optional<double> sayi_uyesi(const Deger& d, std::string_view ad) {
  auto* u = uye(d, ad);
  if (!u) return std::nullopt;
  if (auto* a = u->al<std::uint64_t>()) return double(*a);
  if (auto* a = u->al<std::int64_t>()) return double(*a);
  if (auto* a = u->al<ortak::json::Kesirli>()) return a->deger;
  return std::nullopt;
}

std::string yanit_govdesi(std::uint64_t id, const ortak::Sonuc<JsonDeger>& s) {
  if (s) return fmt::format("\"tur\":\"yanit\",\"id\":{},\"tamam\":true,\"deger\":{}}}", id, ortak::json::sikisik_metin(*s));
  return fmt::format("\"tur\":\"yanit\",\"id\":{},\"tamam\":false,\"hata\":{}}}", id,
                     ortak::json::sikisik_metin(ortak::json::metin_degeri(s.error().mesaj)));
}

std::string pencere_govdesi(std::string_view islem, const JsonDeger& veri) {
  return fmt::format("\"tur\":\"pencere\",\"islem\":\"{}\",\"veri\":{}}}", islem, ortak::json::sikisik_metin(veri));
}

bool sayfa_kimligi_gecerli(std::string_view s) {
  return s.size() >= 8 && s.size() <= 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

bool WebKoprusu::Ic::ev_gecerli(std::string_view host, std::optional<std::string_view> koken) const {
  for (bool ayri : {false, true}) {
    auto k = kok(ayri);
    if (host != std::string_view(k).substr(7)) continue;  // without "http://"
    return !koken || *koken == k;
  }
  return false;
}

void WebKoprusu::Ic::akislari_uyandir(const BagliPencere& w) {
  for (auto& a : akislar)
    if (a->w.get() == &w) uyandir(*a);
}

void WebKoprusu::Ic::sayfayi_eskit(BagliPencere& w) {
  if (w.sayfa.empty()) return;
  w.eski_sayfalar.push_back(std::move(w.sayfa));
  if (w.eski_sayfalar.size() > 8) w.eski_sayfalar.pop_front();
  w.sayfa.clear();
}

void WebKoprusu::Ic::ekle(BagliPencere& w, OlayKuyrugu::Tur tur, std::string govde) {
  w.kuyruk.ekle(tur, std::move(govde));
  akislari_uyandir(w);
}

void WebKoprusu::Ic::sayfaya_soyle(BagliPencere& w, std::string_view islem, const JsonDeger& veri) {
  if (!w.akis_var && !acilis_bekliyor(w)) return;
  ekle(w, OlayKuyrugu::Tur::Pencere, pencere_govdesi(islem, veri));
}

PencereDurumu WebKoprusu::Ic::aciciya_durumu(const BagliPencere& w) const {
  auto d = w.durum;
  if (w.gosterim_beklemesi) d.gorunur = false;
  return d;
}

void WebKoprusu::Ic::aciciya_bildir(BagliPencere& w) { ayar.acici->degisti(aciciya_durumu(w)); }

void WebKoprusu::Ic::sakli_pencereyi_goster(BagliPencere& w) {
  // The browser shows the last frame it painted when its window maps again, so the window of a page
  // that reports its rests maps only once the latest is painted (waited for a short while at most).
  // A page that is loading, or still on its way, is waited for until it has drawn its content (at
  // most a while from its first request): its window would map blank, at whatever size it had.
  const auto simdi = Saat::now();
  if (w.akis_var && w.dinlenmeyi_bildirir && w.dinlenme_boyanmadi)
    w.gosterim_beklemesi = simdi + ayar.dinlenme_beklemesi;
  else if (!w.dinlenmeyi_bildirir && w.dinlenme_boyanmadi && w.yukleme_sonu && simdi < *w.yukleme_sonu)
    w.gosterim_beklemesi = *w.yukleme_sonu;
  else if (!w.akis_var && acilis_bekliyor(w))
    w.gosterim_beklemesi = Saat::time_point::max();
  if (w.gosterim_beklemesi) bekci_cv.notify_all();
  aciciya_bildir(w);
}

void WebKoprusu::Ic::dinlenme_boyandi(BagliPencere& w) {
  w.dinlenmeyi_bildirir = true;
  w.dinlenme_boyanmadi = false;
  if (w.gosterim_beklemesi) gosterimi_birak(w);
}

void WebKoprusu::Ic::gosterimi_birak(BagliPencere& w) {
  w.gosterim_beklemesi.reset();
  aciciya_bildir(w);
  if (std::exchange(w.gosterimde_uyanir, false)) sayfaya_soyle(w, "gorunurluk", JsonDeger{{"gorunur", true}});
  if (std::exchange(w.gosterimde_odaklanir, false)) ayar.acici->odakla(w.kimlik);
}

bool WebKoprusu::Ic::acilis_bekliyor(const BagliPencere& w) const {
  return std::ranges::any_of(bekleyen_acilislar, [&](const Acilis& a) { return a.kimlik == w.kimlik; });
}

void WebKoprusu::Ic::tarayici_iste(BagliPencere& w) {
  if (duruyor) return;
  auto numara = ++son_acilis;
  w.son_acilis = numara;
  std::optional<Saat::time_point> son;
  if (!ayar.acici->yalnizca_yazar()) son = Saat::now() + ayar.acilis_suresi;
  bekleyen_acilislar.push_back({w.kimlik, numara, son, w.sayfa});
  // A kept window to be shown is launched off the screen and maps once its page has painted: its
  // browser would map it at once, blank.
  if (w.gorunur && ayar.acici->saklar()) w.gosterim_beklemesi = Saat::time_point::max();
  // Before any later change of the window reaches the opener; the launch itself blocks, and runs on
  // the watcher.
  ayar.acici->acilacak(aciciya_durumu(w), numara);
  acilacaklar.emplace_back(aciciya_durumu(w), adres(w), numara);
  bekci_cv.notify_all();
}

bool WebKoprusu::Ic::acilis_geldi(const BagliPencere& w) {
  return std::erase_if(bekleyen_acilislar, [&](const Acilis& a) {
           if (a.kimlik != w.kimlik || a.onceki_sayfa == w.sayfa) return false;
           bitenler.emplace_back(a.kimlik, a.numara);
           return true;
         }) > 0;
}

void WebKoprusu::Ic::acilislari_bitir() {
  // Not ended one by one: the opener removes what it made for them once what it started has ended,
  // so that no window is left on a file that is gone.
  bekleyen_acilislar.clear();
}

void WebKoprusu::Ic::yanitla(const BagliPtr& w, const std::string& sayfa, std::uint64_t id,
                             const ortak::Sonuc<JsonDeger>& s) {
  std::lock_guard k(kilit);
  if (w->sayfa != sayfa) return;  // the page that asked has gone
  if (w->yanitsiz) --w->yanitsiz;
  ekle(*w, OlayKuyrugu::Tur::Yanit, yanit_govdesi(id, s));
}

BagliPtr WebKoprusu::Ic::dogrula(const VeriBasliklari& b, Cevap& ret) {
  const auto& kimlik = b.pencere;
  std::string_view sir = b.sir;
  const std::string& sayfa = b.sayfa;
  if (sir.empty()) {
    ret = red(403, "pencere sırrı yok");
    return nullptr;
  }
  std::lock_guard k(kilit);
  auto it = kimlik ? pencereler.find(*kimlik) : pencereler.end();
  if (it == pencereler.end() || sir.size() != it->second->sir.size() ||
      sodium_memcmp(sir.data(), it->second->sir.data(), sir.size()) != 0) {
    ret = red(403, "pencere sırrı yanlış");
    return nullptr;
  }
  auto& w = it->second;
  if (!sayfa_kimligi_gecerli(sayfa) ||
      std::find(w->eski_sayfalar.begin(), w->eski_sayfalar.end(), sayfa) != w->eski_sayfalar.end()) {
    ret = red(403, "geçersiz sayfa");
    return nullptr;
  }
  if (sayfa != w->sayfa) {
    // A new page load: the old one's queue, listeners and pending answers are gone.
    sayfayi_eskit(*w);
    w->sayfa = sayfa;
    w->kuyruk.sifirla();
    w->dinlenen.clear();
    w->yanitsiz = 0;
    w->dinlenmeyi_bildirir = false;
    w->dinlenme_boyanmadi = false;
    w->gosterimde_uyanir = false;
    w->yukleme_sonu = Saat::now() + ayar.yukleme_beklemesi;
    // A page that loads in a hidden window it keeps rests from the start, and so does one whose
    // showing waits for it: the window maps once the page has painted (a while at most from here),
    // and the page is told then that it shows.
    if ((!w->gorunur || w->gosterim_beklemesi) && ayar.acici->saklar()) {
      w->kuyruk.ekle(OlayKuyrugu::Tur::Pencere, pencere_govdesi("gorunurluk", JsonDeger{{"gorunur", false}}));
      w->dinlenme_boyanmadi = true;
      if (w->gorunur) {
        w->gosterimde_uyanir = true;
        w->gosterim_beklemesi = std::min(*w->gosterim_beklemesi, *w->yukleme_sonu);
        bekci_cv.notify_all();
      }
    }
  }
  if (b.alinan) w->kuyruk.onayla(*b.alinan);
  return w;
}

std::optional<WebKoprusu::Ic::Istek> WebKoprusu::Ic::istek_oku(const std::string& govde, std::string_view ad_uyesi) {
  auto d = ortak::json::ayristir(govde);
  if (!d || !d->al<Deger::Nesne>()) return std::nullopt;
  auto* id = uye(*d, "id");
  auto ad = metin_uyesi(*d, ad_uyesi);
  if (!id || !id->al<std::uint64_t>() || !ad) return std::nullopt;
  Deger args{Deger::Nesne{}};
  if (auto* a = uye(*d, "args")) {
    if (!a->al<Deger::Nesne>()) return std::nullopt;
    args = *a;
  } else if (std::count_if(d->al<Deger::Nesne>()->begin(), d->al<Deger::Nesne>()->end(),
                           [](auto& u) { return u.ad == "args"; }) > 1) {
    return std::nullopt;
  }
  return Istek{*id->al<std::uint64_t>(), std::move(*ad), std::move(args)};
}

std::optional<Cevap> WebKoprusu::Ic::sayfa_gecti_mi(const IstekDurumu& d, Uygulama*& u) {
  std::lock_guard k(kilit);
  if (d.w->sayfa != d.sayfa) return red(403, "geçersiz sayfa");
  u = uygulama;
  if (!u) return red(503, "uygulama hazır değil");
  return std::nullopt;
}

Cevap WebKoprusu::Ic::komut(IstekDurumu& d) {
  auto istek = istek_oku(d.govde, "komut");
  if (!istek) return red(400, "geçersiz istek");
  Uygulama* u = nullptr;
  if (auto r = sayfa_gecti_mi(d, u)) return *r;
  {
    std::lock_guard k(kilit);
    if (!d.w->kuyruk.cagri_kabul_edilir_mi(d.w->yanitsiz)) return red(503, "kuyruk dolu");
    ++d.w->yanitsiz;
  }
  std::weak_ptr<Ic> zayif = weak_from_this();
  u->komut_al(Cagri{std::move(istek->ad), std::move(istek->args), d.w->etiket,
                    Yanit([zayif, w = d.w, sayfa = d.sayfa, id = istek->id](ortak::Sonuc<JsonDeger> s) {
                      if (auto ic = zayif.lock()) ic->yanitla(w, sayfa, id, s);
                    })});
  return Cevap{202};
}

Cevap WebKoprusu::Ic::islem(IstekDurumu& d) {
  auto istek = istek_oku(d.govde, "islem");
  if (!istek) return red(400, "geçersiz istek");
  auto& w = d.w;
  if (auto hedef = metin_uyesi(istek->args, "etiket"); hedef && *hedef != w->etiket)
    return red(403, "pencere yalnız kendi adına davranır");
  if (uye(istek->args, "etiket") && !metin_uyesi(istek->args, "etiket")) return red(400, "geçersiz istek");
  const std::string& ad = istek->ad;
  // The page's own reports are every window's; everything else follows the permission table.
  bool rapor = ad == "sayfa|odak" || ad == "sayfa|ekran" || ad == "sayfa|dinlendi";
  if (!rapor && !ayar.izinler->izinli_mi(ad, w->etiket)) return red(403, "izin yok: " + ad);
  Uygulama* u = nullptr;
  if (auto r = sayfa_gecti_mi(d, u)) return *r;
  auto sonuc = uygula(*u, w, ad, istek->args);
  yanitla(w, d.sayfa, istek->id, sonuc);
  return Cevap{202};
}

ortak::Sonuc<JsonDeger> WebKoprusu::Ic::uygula(Uygulama& u, const BagliPtr& w, const std::string& ad,
                                               const Deger& args) {
  auto& kayit = u.pencereler();
  auto bos = [](ortak::Sonuc<> r) -> ortak::Sonuc<JsonDeger> {
    if (!r) return ortak::hata(r.error());
    return JsonDeger(nullptr);
  };
  if (ad == "sayfa|odak") {
    auto* odak = uye(args, "odakta");
    if (!odak || !odak->al<bool>()) return ortak::hata("geçersiz argüman: odakta");
    kayit.odak_bildir(w->kimlik, *odak->al<bool>());
    return JsonDeger(nullptr);
  }
  if (ad == "sayfa|dinlendi") {
    std::lock_guard k(kilit);
    dinlenme_boyandi(*w);
    return JsonDeger(nullptr);
  }
  if (ad == "sayfa|ekran") {
    auto olcek = sayi_uyesi(args, "olcek").value_or(1.0);
    if (!(olcek > 0.1 && olcek < 16)) olcek = 1.0;
    auto f = [&](std::string_view a) { return sayi_uyesi(args, a).value_or(0) * olcek; };
    auto u32 = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1e6)); };
    auto i32 = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e6, 1e6)); };
    Monitor m{{i32(f("x")), i32(f("y")), u32(f("genislik")), u32(f("yukseklik"))},
              {i32(f("cx")), i32(f("cy")), u32(f("cgenislik")), u32(f("cyukseklik"))},
              olcek};
    {
      std::lock_guard k(kilit);
      monitorler[{m.alan.x, m.alan.y, m.alan.genislik, m.alan.yukseklik}] = m;
    }
    kayit.olcek_bildir(w->kimlik, olcek);
    return JsonDeger(nullptr);
  }
  if (ad == "event|listen" || ad == "event|unlisten") {
    auto olay = metin_uyesi(args, "olay");
    if (!olay) return ortak::hata("geçersiz argüman: olay");
    std::lock_guard k(kilit);
    if (ad == "event|listen")
      w->dinlenen.insert(*olay);
    else
      w->dinlenen.erase(*olay);
    return JsonDeger(nullptr);
  }
  if (ad == "window|show") return bos(kayit.islem(w->kimlik, PencereIslemi::Goster));
  if (ad == "window|hide") return bos(kayit.islem(w->kimlik, PencereIslemi::Gizle));
  if (ad == "window|set_focus") return bos(kayit.islem(w->kimlik, PencereIslemi::Odakla));
  if (ad == "window|close") return bos(kayit.islem(w->kimlik, PencereIslemi::Kapat));
  if (ad == "window|start_dragging") return bos(kayit.islem(w->kimlik, PencereIslemi::Surukle));
  if (ad == "window|internal_toggle_maximize") return bos(kayit.islem(w->kimlik, PencereIslemi::BuyutmeyiDegistir));
  if (ad == "window|set_size") {
    auto g = sayi_uyesi(args, "genislik"), y = sayi_uyesi(args, "yukseklik");
    if (!g || !y) return ortak::hata("geçersiz argüman: genislik, yukseklik");
    return bos(kayit.boyut_ayarla(w->kimlik, {*g, *y}));
  }
  if (ad == "window|is_visible" || ad == "window|scale_factor") {
    auto d = kayit.durum(w->kimlik);
    if (!d) return ortak::hata(d.error());
    return ad == "window|is_visible" ? JsonDeger(d->gorunur) : JsonDeger(d->olcek);
  }
  return ortak::hata("bu yapıda yok: " + ad);
}

std::optional<Cevap> WebKoprusu::Ic::akis_ac(const AkisPtr& a, std::uint64_t son) {
  std::lock_guard k(kilit);
  if (duruyor) return red(503, "kapanıyor");
  auto& w = a->w;
  w->kuyruk.yeniden_baglan(son);
  if (acilis_geldi(*w) && w->kapat_bekliyor) {
    w->kapat_bekliyor = false;
    w->kuyruk.ekle(OlayKuyrugu::Tur::Pencere, pencere_govdesi("kapat", nullptr));
  }
  a->ic = this;
  a->nesil = ++w->akis_nesli;
  w->akis_var = true;
  w->kopma.reset();
  bekci_cv.notify_all();
  akislari_uyandir(*w);  // an older stream of this window ends
  akislar.push_back(a);
  return std::nullopt;
}

std::optional<std::string> WebKoprusu::Ic::akis_sirasi(const Akis& a) {
  auto& w = *a.w;
  if (w.akis_nesli != a.nesil) return std::nullopt;
  // A stopping bridge still hands over what is queued: the close of a window that went just
  // before the program quits must reach its page.
  auto satirlar = w.kuyruk.gonderilecekler();
  if (satirlar.empty() && (w.kapandi || duruyor)) return std::nullopt;
  return satirlar;
}

void WebKoprusu::Ic::akis_bitti(Akis& a) {
  std::lock_guard k(kilit);
  a.baglanti = nullptr;
  a.askida = false;
  std::erase_if(akislar, [&](const AkisPtr& p) { return p.get() == &a; });
  akis_cv.notify_all();
  if (a.w->akis_nesli != a.nesil) return;
  a.w->akis_var = false;
  a.w->kopma = Saat::now();
  bekci_cv.notify_all();
}

Cevap WebKoprusu::Ic::varlik(std::optional<std::uint64_t> kimlik, std::string_view yol) {
  std::optional<std::string> etiket, baslik;
  if (kimlik) {
    std::lock_guard k(kilit);
    if (auto it = pencereler.find(*kimlik); it != pencereler.end()) {
      etiket = it->second->etiket;
      if (!it->second->durum.ayar.baslik.empty()) baslik = it->second->durum.ayar.baslik;
    }
  }
  auto v = varliklar.sun(yol, etiket, baslik);
  if (!v) return red(404, v.error().mesaj);
  return Cevap{200, std::move(v->govde), std::move(v->icerik_turu), std::move(v->politika)};
}

void WebKoprusu::Ic::bekci_dongusu() {
  std::unique_lock k(kilit);
  while (!duruyor) {
    auto simdi = Saat::now();
    bekci_uyanisi = simdi + std::min<std::chrono::milliseconds>(ayar.ayrilma_payi, std::chrono::milliseconds(200));
    bekci_uyanisi = std::min(bekci_uyanisi, baglantilari_denetle(simdi));
    for (auto& [_, w] : pencereler)
      if (w->gosterim_beklemesi) bekci_uyanisi = std::min(bekci_uyanisi, *w->gosterim_beklemesi);
    bekci_cv.wait_until(k, bekci_uyanisi);
    if (duruyor) break;
    std::vector<std::uint64_t> gidenler;
    simdi = Saat::now();
    // A showing whose page has not painted its rest in time maps anyway.
    for (auto& [_, w] : pencereler)
      if (w->gosterim_beklemesi && *w->gosterim_beklemesi <= simdi) gosterimi_birak(*w);
    // A launch whose page never came is given up; a shown window without a page is then closed.
    std::erase_if(bekleyen_acilislar, [&](const Acilis& a) {
      if (!a.son || simdi < *a.son) return false;
      bitenler.emplace_back(a.kimlik, a.numara);
      if (auto it = pencereler.find(a.kimlik); it != pencereler.end()) {
        auto& w = *it->second;
        w.kapat_bekliyor = false;
        w.kopma.reset();
        if (w.gorunur && !w.akis_var) gidenler.push_back(a.kimlik);
      }
      return true;
    });
    gidenler.insert(gidenler.end(), kapananlar.begin(), kapananlar.end());
    kapananlar.clear();
    // A window waiting for the browser it asked for is not closed by its earlier page's end.
    for (auto& [kimlik, w] : pencereler) {
      if (w->akis_var || !w->kopma || acilis_bekliyor(*w) || simdi - *w->kopma < ayar.ayrilma_payi) continue;
      w->kopma.reset();
      if (w->gorunur) gidenler.push_back(kimlik);
    }
    auto acilacak = std::move(acilacaklar);
    acilacaklar.clear();
    auto biten = std::move(bitenler);
    bitenler.clear();
    Uygulama* u = uygulama;
    k.unlock();
    // Opened before anything is removed: a launch is never given up before its opening.
    for (auto& [d, a, numara] : acilacak) ayar.acici->ac(d, a, numara);
    for (auto [kimlik, numara] : biten) ayar.acici->bitti(kimlik, numara);
    if (u)
      for (auto kimlik : gidenler) u->pencereler().bitti_bildir(kimlik);
    k.lock();
  }
}

void WebKoprusu::Ic::tarayici_penceresi_gitti(std::uint64_t kimlik, std::uint64_t acilis, bool ekrandaydi) {
  std::lock_guard k(kilit);
  // Closing every window is the quit's own doing.
  if (duruyor || kapaniyor) return;
  auto it = pencereler.find(kimlik);
  if (it == pencereler.end() || it->second->son_acilis != acilis) return;  // an earlier browser window
  auto& w = *it->second;
  // Its page goes with its browser window, though its stream may stay for a second or more while the
  // browser ends: nothing more goes to it, and a show asks for a new browser window at once.
  sayfayi_eskit(w);
  ++w.akis_nesli;
  w.akis_var = false;
  w.kopma.reset();
  akislari_uyandir(w);
  std::erase_if(bekleyen_acilislar, [&](const Acilis& a) {
    if (a.kimlik != kimlik || a.numara != acilis) return false;
    bitenler.emplace_back(a.kimlik, a.numara);
    return true;
  });
  bekci_cv.notify_all();
  if (!w.gorunur) return;
  if (ekrandaydi) {
    kapananlar.push_back(kimlik);  // the user closed it
    return;
  }
  // Shown while its browser window was going: that show gets a new one.
  tarayici_iste(w);
}

WebKoprusu::WebKoprusu(std::shared_ptr<Ic> ic) : ic_(std::move(ic)) {
  // Before any window is made, so before any launch. Held weakly: the opener is the bridge's.
  ic_->ayar.acici->gidince([zayif = std::weak_ptr<Ic>(ic_)](std::uint64_t kimlik, std::uint64_t acilis, bool ekrandaydi) {
    if (auto ic = zayif.lock()) ic->tarayici_penceresi_gitti(kimlik, acilis, ekrandaydi);
  });
}

WebKoprusu::~WebKoprusu() { ic_->durdur(); }

std::uint16_t WebKoprusu::port() const { return static_cast<std::uint16_t>(ic_->port); }

const std::string& WebKoprusu::ev(bool ayri_yakinlastirma) const { return ic_->evler[ayri_yakinlastirma ? 1 : 0]; }

std::optional<std::string> WebKoprusu::adres(std::uint64_t kimlik) const {
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  if (it == ic_->pencereler.end()) return std::nullopt;
  return ic_->adres(*it->second);
}

std::size_t WebKoprusu::kuyruk_bayti(std::uint64_t kimlik) const {
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  return it == ic_->pencereler.end() ? 0 : it->second->kuyruk.bayt();
}

std::optional<std::pair<std::string, std::uint64_t>> WebKoprusu::sayfa_akisi(std::uint64_t kimlik) const {
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  if (it == ic_->pencereler.end() || !it->second->akis_var) return std::nullopt;
  return std::pair{it->second->sayfa, it->second->akis_nesli};
}

void WebKoprusu::baglan(Uygulama& uygulama) {
  std::lock_guard k(ic_->kilit);
  ic_->uygulama = &uygulama;
}

void WebKoprusu::pencere_degisti(PencereIslemi islem, const PencereDurumu& d) {
  std::lock_guard k(ic_->kilit);
  if (islem == PencereIslemi::Olustur) {
    // A window made after the quit began: the program goes on (its restart failed).
    ic_->kapaniyor = false;
    auto w = std::make_shared<BagliPencere>(ic_->ayar.kuyruk_siniri);
    w->kimlik = d.kimlik;
    w->etiket = d.ayar.etiket;
    std::array<std::uint8_t, 32> sir;
    randombytes_buf(sir.data(), sir.size());
    w->sir = ortak::onaltilik_yaz(sir);
    w->durum = d;
    // A window kept while hidden has its page from the start: it loads hidden, and a show only puts
    // its browser window on the screen.
    if (ic_->ayar.acici->saklar()) ic_->tarayici_iste(*w);
    ic_->pencereler[d.kimlik] = std::move(w);
    return;
  }
  auto it = ic_->pencereler.find(d.kimlik);
  if (it == ic_->pencereler.end()) return;
  auto& w = *it->second;
  w.durum = d;
  const bool saklar = ic_->ayar.acici->saklar();
  switch (islem) {
    case PencereIslemi::Goster:
      w.gorunur = true;
      w.kapat_bekliyor = false;
      // A new showing: the end of an earlier page no longer counts against the window.
      w.kopma.reset();
      // No page (not yet, or the user closed its window), or the page was told to close, and no
      // browser window on its way: one opens on the address.
      if (!ic_->acilis_bekliyor(w) && (!w.akis_var || w.kapat_denen_nesil == w.akis_nesli)) {
        ic_->tarayici_iste(w);
      } else if (saklar) {
        ic_->sakli_pencereyi_goster(w);
        ic_->sayfaya_soyle(w, "gorunurluk", JsonDeger{{"gorunur", true}});
      }
      break;
    case PencereIslemi::Gizle:
      w.gorunur = false;
      if (saklar) {
        w.gosterim_beklemesi.reset();
        w.gosterimde_uyanir = w.gosterimde_odaklanir = false;
        ic_->aciciya_bildir(w);
        // Nothing of it is on the screen: the page rests what it draws for nobody.
        ic_->sayfaya_soyle(w, "gorunurluk", JsonDeger{{"gorunur", false}});
        w.dinlenme_boyanmadi = w.akis_var;
        break;
      }
      // A browser window on its way closes once its page connects.
      w.kapat_bekliyor = ic_->acilis_bekliyor(w);
      ic_->sayfaya_soyle(w, "kapat");
      w.kapat_denen_nesil = w.akis_nesli;
      break;
    case PencereIslemi::Odakla:
      ic_->sayfaya_soyle(w, "odakla");
      // A showing held off the screen takes the focus when it maps.
      if (w.gorunur && w.gosterim_beklemesi)
        w.gosterimde_odaklanir = true;
      else if (w.gorunur)
        ic_->ayar.acici->odakla(d.kimlik);
      break;
    case PencereIslemi::BoyutAyarla:
      ic_->sayfaya_soyle(w, "boyut", JsonDeger{{"genislik", d.boyut.genislik}, {"yukseklik", d.boyut.yukseklik}});
      if (w.gorunur || saklar) ic_->aciciya_bildir(w);
      break;
    case PencereIslemi::KonumAyarla:
      if (d.konum) ic_->sayfaya_soyle(w, "konum", JsonDeger{{"x", d.konum->x}, {"y", d.konum->y}});
      if (w.gorunur || saklar) ic_->aciciya_bildir(w);
      break;
    case PencereIslemi::Kapat:
      // A launch that only printed the address has no browser to wait for: it ends with its window.
      std::erase_if(ic_->bekleyen_acilislar, [&](const Ic::Acilis& a) {
        if (a.kimlik != w.kimlik || a.son) return false;
        ic_->bitenler.emplace_back(a.kimlik, a.numara);
        return true;
      });
      w.gorunur = false;
      w.kapandi = true;
      ic_->sayfaya_soyle(w, "kapat");
      ic_->akislari_uyandir(w);
      ic_->pencereler.erase(it);
      break;
    default:
      break;
  }
}

void WebKoprusu::yay(std::string_view ad, const JsonDeger& veri) {
  auto govde = fmt::format("\"tur\":\"olay\",\"ad\":{},\"veri\":{}}}", ortak::json::sikisik_metin(ortak::json::metin_degeri(ad)),
                           ortak::json::sikisik_metin(veri));
  auto tur = ad == "durum" ? OlayKuyrugu::Tur::Durum : OlayKuyrugu::Tur::Olay;
  std::lock_guard k(ic_->kilit);
  for (auto& [_, w] : ic_->pencereler)
    if (w->dinlenen.contains(ad)) ic_->ekle(*w, tur, govde);
}

void WebKoprusu::surukle_bildir(std::uint64_t kimlik, const SurukleOlayi& o) {
  static constexpr std::string_view turler[] = {"gir", "uzerinde", "birak", "ayril"};
  JsonDeger veri{{"tur", turler[static_cast<int>(o.tur)]}, {"yollar", o.yollar}, {"konum", {{"x", o.x}, {"y", o.y}}}};
  auto govde = fmt::format("\"tur\":\"olay\",\"ad\":\"masaustu:surukle\",\"veri\":{}}}", ortak::json::sikisik_metin(veri));
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  if (it != ic_->pencereler.end() && it->second->dinlenen.contains("masaustu:surukle"))
    ic_->ekle(*it->second, OlayKuyrugu::Tur::Olay, govde);
}

std::vector<Monitor> WebKoprusu::monitorler() {
  if (ic_->ayar.monitorler) return ic_->ayar.monitorler();
  std::lock_guard k(ic_->kilit);
  std::vector<Monitor> r;
  for (auto& [_, m] : ic_->monitorler) r.push_back(m);
  return r;
}

void WebKoprusu::cikiyor() {
  std::unique_lock k(ic_->kilit);
  ic_->kapaniyor = true;
  for (auto& [_, w] : ic_->pencereler) ic_->sayfaya_soyle(*w, "kapat");
  // Give the streams a moment to carry it before the process ends.
  auto son = Saat::now() + std::chrono::seconds(1);
  while (Saat::now() < son) {
    bool bekleyen = false;
    for (auto& [_, w] : ic_->pencereler) bekleyen |= w->akis_var && w->kuyruk.gonderilecek_var_mi();
    if (!bekleyen) break;
    ic_->bekci_cv.wait_for(k, std::chrono::milliseconds(20));
  }
  k.unlock();
  // What is left of the browsers (a window still loading, one that does not close) ends now.
  ic_->ayar.acici->kapat();
}

void WebKoprusu::sonlandir() {
  // Nothing is served or launched from now on; what a launch on its way started ends after that.
  ic_->durdur();
  ic_->ayar.acici->kapat();
}
}  // namespace masaustu
