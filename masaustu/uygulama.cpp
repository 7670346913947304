/*
 * Implements the application object. Construction connects the window registry's two callbacks to
 * the main loop: window events and the last window's exit request become posted work, so the
 * shell's handlers run on the main thread. Exit and restart may be asked for from any thread; both
 * are posted and finish on the main thread, where `bitiyor_` keeps the shutdown from running
 * twice. An exit calls the platform's `cikiyor` and then `sonlandir`; a restart calls `cikiyor`
 * and then the replacer. The tray model sits behind a lock and is copied out before its handlers
 * are posted.
 */
#include "masaustu/uygulama.hpp"

#include <utility>

namespace masaustu {

// The platform is connected only after the shared handle owns the object, which
// `enable_shared_from_this` requires before `shared_from_this` can be used on it.
UygulamaTutamaci Uygulama::yeni(UygulamaKurulumu kurulum, UygulamaAltyapisi altyapi) {
  UygulamaTutamaci u(new Uygulama(std::move(kurulum), std::move(altyapi)));
  u->altyapi_.platform->baglan(*u);
  return u;
}

Uygulama::Uygulama(UygulamaKurulumu kurulum, UygulamaAltyapisi altyapi)
    : kurulum_(std::move(kurulum)), altyapi_(std::move(altyapi)) {
  // The first callback posts each window event; `p` and `o` are captured by value so the posted
  // work does not depend on the caller's references. The second callback asks for an exit without
  // a code, again on the main thread.
  kayit_ = std::make_shared<PencereKaydi>(
      *altyapi_.platform,
      [this](const Pencere& p, const PencereOlayi& o) {
        // Without a handler the event is dropped here, before anything is posted.
        if (!kurulum_.pencere_olayi) return;
        dongu_.gonder([this, p, o] { kurulum_.pencere_olayi(*this, p, o); });
      },
      [this] { dongu_.gonder([this] { cikis_iste(std::nullopt); }); });
}

Uygulama::~Uygulama() {
  // The platform's threads may still reach the registry while they end; handles kept elsewhere
  // must not reach the platform afterwards.
  kayit_->ayir();
  // `altyapi_` is declared before `dongu_` and `kayit_`, so by default it would be destroyed after
  // them; the explicit reset ends the platform while the loop and the registry still exist.
  altyapi_.platform.reset();
}

ortak::Sonuc<int> Uygulama::calistir() {
  // The set-up step runs on this thread, which is the main thread from now on.
  dongu_.sahiplen();
  // `hazirla` runs after `sahiplen` and before the loop, so its error returns before any posted
  // work runs.
  if (kurulum_.hazirla)
    if (auto r = kurulum_.hazirla(*this); !r) return ortak::hata(r.error());
  int kod = dongu_.calistir();
  // Set only by a restart without a `sonuc` callback whose replacement failed; that error replaces
  // the loop's code 0.
  if (yeniden_hatasi_) return ortak::hata(*yeniden_hatasi_);
  return kod;
}

std::optional<Pencere> Uygulama::pencere(std::string_view etiket) { return kayit_->bul(etiket); }

ortak::Sonuc<Pencere> Uygulama::pencere_olustur(PencereAyari ayar) { return kayit_->olustur(std::move(ayar)); }

std::optional<Monitor> Uygulama::monitor_bul(double x, double y) {
  for (auto& m : altyapi_.platform->monitorler())
    if (m.alan.icerir(x, y)) return m;
  return std::nullopt;
}

void Uygulama::yay(std::string_view ad, const JsonDeger& veri) { altyapi_.platform->yay(ad, veri); }

ortak::Sonuc<> Uygulama::ana_iplikte(std::function<void()> is) {
  // `gonder` returns false once the loop has ended; the work is dropped and an error is returned.
  if (!dongu_.gonder(std::move(is))) return ortak::hata("olay döngüsü bitti");
  return {};
}

void Uygulama::cik(int kod) {
  dongu_.gonder([this, kod] { cikis_iste(kod); });
}

void Uygulama::yeniden_baslat(std::function<void(ortak::Sonuc<>)> sonuc) {
  auto is = [this, sonuc] { yeniden_baslat_ana(sonuc); };
  // When the loop has ended, the work never runs, so `sonuc` gets the error here on the caller's
  // thread.
  if (!dongu_.gonder(std::move(is)) && sonuc) sonuc(ortak::hata("olay döngüsü bitti"));
}

void Uygulama::yeniden_baslat_ana(const std::function<void(ortak::Sonuc<>)>& sonuc) {
  // Refuses a restart while an exit or another restart is already under way.
  if (bitiyor_) {
    if (sonuc) sonuc(ortak::hata("program zaten kapanıyor"));
    return;
  }
  bitiyor_ = true;
  CalismaOlayi olay = Cikiyor{.yeniden_baslatma = true};
  if (kurulum_.calisma_olayi) kurulum_.calisma_olayi(*this, olay);
  std::vector<std::string> pencereler;
  // The labels are taken before `cikiyor`, so a failure event lists the windows as they were
  // before the pages were told to close.
  for (auto& d : kayit_->hepsi()) pencereler.push_back(d.ayar.etiket);
  altyapi_.platform->cikiyor();
  // The replacement is tried while the loop still runs, so that a failure reaches a program that is
  // still there.
  ortak::Sonuc<> r;
  if (altyapi_.yeniden_baslatici) r = altyapi_.yeniden_baslatici();
  // With a callback the failure is recoverable: `bitiyor_` is cleared so a later exit or restart
  // can run, the handler hears YenidenBaslamadi, and the loop keeps going.
  if (!r && sonuc) {
    bitiyor_ = false;
    CalismaOlayi devam = YenidenBaslamadi{r.error(), std::move(pencereler)};
    if (kurulum_.calisma_olayi) kurulum_.calisma_olayi(*this, devam);
    sonuc(r);
    return;
  }
  // Without a callback the loop ends with 0 and `calistir` returns this stored error instead.
  if (!r) yeniden_hatasi_ = r.error();
  if (sonuc) sonuc(r);
  dongu_.bitir(0);
}

void Uygulama::cikis_iste(std::optional<int> kod) {
  CalismaOlayi olay = CikisIstegi{kod};
  if (kurulum_.calisma_olayi) kurulum_.calisma_olayi(*this, olay);
  // The handler receives the event by reference and may call `engelle`; a prevented request leaves
  // the loop running.
  if (std::get<CikisIstegi>(olay).engellendi) return;
  bitir(kod.value_or(0));
}

void Uygulama::bitir(int kod) {
  // A second exit after one has started returns here, so the hooks and the platform's shutdown run
  // once.
  if (bitiyor_) return;
  bitiyor_ = true;
  CalismaOlayi olay = Cikiyor{};
  if (kurulum_.calisma_olayi) kurulum_.calisma_olayi(*this, olay);
  // `cikiyor` comes before `sonlandir`, and Kapandi only after `sonlandir`, so the handler hears
  // Kapandi once the platform has ended.
  altyapi_.platform->cikiyor();
  altyapi_.platform->sonlandir();
  CalismaOlayi kapandi = Kapandi{};
  if (kurulum_.calisma_olayi) kurulum_.calisma_olayi(*this, kapandi);
  dongu_.bitir(kod);
}

ortak::Sonuc<Tepsi> Uygulama::tepsi_olustur(TepsiAyari ayar) {
  // The check and the creation happen under `tepsi_`'s lock, so two concurrent calls cannot both
  // create a tray; a second call gets an error naming the existing id.
  return tepsi_.ile([&](std::shared_ptr<TepsiModeli>& t) -> ortak::Sonuc<Tepsi> {
    if (t) return ortak::hata("tepsi simgesi zaten var: " + t->ayar().id);
    Platform* p = altyapi_.platform.get();
    // The model reports each change to the platform through the captured pointer; the next line
    // sends the initial state at once.
    t = std::make_shared<TepsiModeli>(std::move(ayar), [p](const TepsiDurumu& d) { p->tepsi_degisti(d); });
    p->tepsi_degisti(t->durum());
    return Tepsi(t);
  });
}

std::optional<Tepsi> Uygulama::tepsi(std::string_view id) {
  // A copy of the shared pointer is taken under the lock; the tray is found only when its id
  // matches exactly.
  auto t = tepsi_.kopya();
  if (!t || t->ayar().id != id) return std::nullopt;
  return Tepsi(t);
}

void Uygulama::dosyalari_sec(std::string baslik, std::function<void(DosyaSecimi)> sonuc) {
  if (!altyapi_.dosya_secici) {
    // Without a file dialog the callback gets an empty choice at once, on the caller's thread.
    sonuc(std::nullopt);
    return;
  }
  altyapi_.dosya_secici->sec(std::move(baslik), std::move(sonuc));
}

sistem::OturumAcilisi& Uygulama::oturum_acilisi() { return *altyapi_.oturum_acilisi; }

void Uygulama::komut_al(Cagri cagri) { komut_dagit(kurulum_.komutlar, std::move(cagri)); }

void Uygulama::tepsi_olayi(const TepsiOlayi& olay) {
  // The copied pointer is captured so the model stays alive until the posted handler runs.
  auto t = tepsi_.kopya();
  if (!t || !t->ayar().tiklandi) return;
  dongu_.gonder([this, t, olay] { t->ayar().tiklandi(*this, olay); });
}

void Uygulama::menu_olayi(std::string oge_id) {
  auto t = tepsi_.kopya();
  if (!t || !t->ayar().menu_secildi) return;
  dongu_.gonder([this, t, id = std::move(oge_id)] { t->ayar().menu_secildi(*this, id); });
}

}  // namespace masaustu
