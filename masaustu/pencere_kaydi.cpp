/*
 * A registry of windows keyed by a rising number, all guarded by one mutex, with Pencere handles
 * that hold a shared pointer back to it along with the number and label, and forward every query
 * and action to it. Each change runs under the lock. Changes go through degistir, except creation,
 * which gathers its own. The observer is told inline while the lock is held. Focus, size and
 * destruction events are gathered in a list and delivered, with the last-window callback, only
 * after the lock is released. Once ayir clears the observer and callbacks, state still changes but
 * nobody is told.
 */
#include "masaustu/pencere_kaydi.hpp"

#include <cmath>
#include <utility>

namespace masaustu {

// Half-open box: the left and top edges are inside, the right and bottom are not. For example,
// with x=0 and genislik=100, 99.5 is inside but 100 is not.
bool FizikselDikdortgen::icerir(double px, double py) const {
  return px >= x && py >= y && px < double(x) + genislik && py < double(y) + yukseklik;
}

// Gives the text name of each operation, or "?" for a value outside the listed ones.
std::string_view islem_adi(PencereIslemi islem) {
  switch (islem) {
    case PencereIslemi::Olustur: return "olustur";
    case PencereIslemi::Goster: return "goster";
    case PencereIslemi::Gizle: return "gizle";
    case PencereIslemi::Odakla: return "odakla";
    case PencereIslemi::KucultmeyiKaldir: return "kucultmeyi_kaldir";
    case PencereIslemi::KonumAyarla: return "konum_ayarla";
    case PencereIslemi::BoyutAyarla: return "boyut_ayarla";
    case PencereIslemi::BuyutmeyiDegistir: return "buyutmeyi_degistir";
    case PencereIslemi::Surukle: return "surukle";
    case PencereIslemi::Kapat: return "kapat";
  }
  return "?";
}

// Only the observer's address is kept; the registry does not own it.
PencereKaydi::PencereKaydi(PencereGozlemcisi& gozlemci, OlayIsleyici olay, std::function<void()> son_pencere)
    : gozlemci_(&gozlemci), olay_(std::move(olay)), son_pencere_(std::move(son_pencere)) {}

// Every caller holds kilit_, so this never races with ayir clearing the pointer.
void PencereKaydi::bildir(PencereIslemi islem, const PencereDurumu& d) {
  if (gozlemci_) gozlemci_->pencere_degisti(islem, d);
}

// Taken under the lock so that olaylari_gonder copies either the old callbacks or none, never a
// half-cleared set.
void PencereKaydi::ayir() {
  std::lock_guard k(kilit_);
  gozlemci_ = nullptr;
  olay_ = nullptr;
  son_pencere_ = nullptr;
}

// shared_from_this needs the registry to be owned by a shared_ptr; each handle keeps it alive.
Pencere PencereKaydi::tutamac(const PencereDurumu& d) {
  return Pencere(shared_from_this(), d.kimlik, d.ayar.etiket);
}

// Labels are unique. The check and the insert share one lock, so two creates with the same label
// cannot both succeed.
ortak::Sonuc<Pencere> PencereKaydi::olustur(PencereAyari ayar) {
  if (ayar.etiket.empty()) return ortak::hata("pencere etiketi boş");
  std::vector<Olay> olaylar;
  std::optional<Pencere> p;
  {
    std::lock_guard k(kilit_);
    for (auto& [_, d] : pencereler_)
      if (d.ayar.etiket == ayar.etiket) return ortak::hata("pencere zaten var: " + ayar.etiket);
    PencereDurumu d;
    // Numbers only grow, so a closed window's number is not handed out again by this registry.
    d.kimlik = sonraki_++;
    d.boyut = ayar.boyut;
    d.ayar = std::move(ayar);
    auto& yeni = pencereler_.emplace(d.kimlik, std::move(d)).first->second;
    bildir(PencereIslemi::Olustur, yeni);
    // A visible window is reported as Olustur and then Goster, and it takes focus only when
    // odaklanir is also set.
    if (yeni.ayar.gorunur) {
      yeni.gorunur = true;
      bildir(PencereIslemi::Goster, yeni);
      if (yeni.ayar.odaklanir) odak_ver(yeni, olaylar);
    }
    p = tutamac(yeni);
  }
  // Creating a window never empties the registry, so the last-window flag is false.
  olaylari_gonder(olaylar, false);
  return *p;
}

std::optional<Pencere> PencereKaydi::bul(std::string_view etiket) {
  std::lock_guard k(kilit_);
  for (auto& [_, d] : pencereler_)
    if (d.ayar.etiket == etiket) return tutamac(d);
  return std::nullopt;
}

std::optional<Pencere> PencereKaydi::kimlikle_bul(std::uint64_t kimlik) {
  std::lock_guard k(kilit_);
  auto it = pencereler_.find(kimlik);
  if (it == pencereler_.end()) return std::nullopt;
  return tutamac(it->second);
}

// The state comes back as a copy; an unknown or closed number gives the PENCERE_KAPANDI error.
ortak::Sonuc<PencereDurumu> PencereKaydi::durum(std::uint64_t kimlik) const {
  std::lock_guard k(kilit_);
  auto it = pencereler_.find(kimlik);
  if (it == pencereler_.end()) return ortak::hata(std::string(PENCERE_KAPANDI));
  return it->second;
}

std::vector<PencereDurumu> PencereKaydi::hepsi() const {
  std::lock_guard k(kilit_);
  std::vector<PencereDurumu> r;
  for (auto& [_, d] : pencereler_) r.push_back(d);
  return r;
}

// Runs f on the window's state under the lock. f may append events and sets son when it removes
// the last window. An unknown number returns an error without calling f.
template <class F>
ortak::Sonuc<> PencereKaydi::degistir(std::uint64_t kimlik, F&& f) {
  std::vector<Olay> olaylar;
  bool son = false;
  {
    std::lock_guard k(kilit_);
    auto it = pencereler_.find(kimlik);
    if (it == pencereler_.end()) return ortak::hata(std::string(PENCERE_KAPANDI));
    f(it->second, olaylar, son);
  }
  olaylari_gonder(olaylar, son);
  return {};
}

// Focus is exclusive. A hidden or already focused window is left alone. Otherwise every window
// that has focus loses it first, then this one gains it. For example, if A is focused and then B
// is focused, the events are [A false, B true].
void PencereKaydi::odak_ver(PencereDurumu& d, std::vector<Olay>& olaylar) {
  if (d.odakta || !d.gorunur) return;
  for (auto& [_, o] : pencereler_) odak_al(o, olaylar);
  d.odakta = true;
  olaylar.push_back({tutamac(d), {PencereOlayi::Tur::Odak, true}});
}

void PencereKaydi::odak_al(PencereDurumu& d, std::vector<Olay>& olaylar) {
  if (!d.odakta) return;
  d.odakta = false;
  olaylar.push_back({tutamac(d), {PencereOlayi::Tur::Odak, false}});
}

// The handle is built from the moved-out state, so events still carry the number and label. son
// becomes true only when the map is now empty.
void PencereKaydi::yok_et(std::uint64_t kimlik, std::vector<Olay>& olaylar, bool& son) {
  auto it = pencereler_.find(kimlik);
  if (it == pencereler_.end()) return;
  PencereDurumu d = std::move(it->second);
  pencereler_.erase(it);
  bildir(PencereIslemi::Kapat, d);
  olaylar.push_back({tutamac(d), {PencereOlayi::Tur::Yikildi, false}});
  son = pencereler_.empty();
}

// Showing does not take focus, while hiding drops it.
ortak::Sonuc<> PencereKaydi::islem(std::uint64_t kimlik, PencereIslemi islem) {
  return degistir(kimlik, [&](PencereDurumu& d, std::vector<Olay>& olaylar, bool& son) {
    switch (islem) {
      case PencereIslemi::Goster:
        d.gorunur = true;
        break;
      case PencereIslemi::Gizle:
        d.gorunur = false;
        odak_al(d, olaylar);
        break;
      case PencereIslemi::Odakla:
        odak_ver(d, olaylar);
        break;
      case PencereIslemi::KucultmeyiKaldir:
        d.kucultulmus = false;
        break;
      case PencereIslemi::BuyutmeyiDegistir:
        // Each call flips the flag rather than setting it.
        d.buyutulmus = !d.buyutulmus;
        break;
      case PencereIslemi::Kapat:
        // Returns so the removed window is not reported a second time under Kapat.
        yok_et(d.kimlik, olaylar, son);
        return;
      case PencereIslemi::Surukle:
      case PencereIslemi::Olustur:
      case PencereIslemi::KonumAyarla:
      case PencereIslemi::BoyutAyarla:
        break;
    }
    bildir(islem, d);
  });
}

ortak::Sonuc<> PencereKaydi::konum_ayarla(std::uint64_t kimlik, FizikselKonum konum) {
  return degistir(kimlik, [&](PencereDurumu& d, std::vector<Olay>&, bool&) {
    d.konum = konum;
    bildir(PencereIslemi::KonumAyarla, d);
  });
}

ortak::Sonuc<> PencereKaydi::boyut_ayarla(std::uint64_t kimlik, MantiksalBoyut boyut) {
  // The !(x > 0) form also rejects NaN, so zero, negative, NaN and infinite sizes fail before any
  // state is touched.
  if (!(boyut.genislik > 0 && boyut.yukseklik > 0) || !std::isfinite(boyut.genislik) ||
      !std::isfinite(boyut.yukseklik))
    return ortak::hata("geçersiz pencere boyutu");
  return degistir(kimlik, [&](PencereDurumu& d, std::vector<Olay>& olaylar, bool&) {
    const bool degisti = d.boyut != boyut;
    d.boyut = boyut;
    bildir(PencereIslemi::BoyutAyarla, d);
    // The observer hears every resize, but a Boyut event is sent only on a real change. Resizing a
    // 380×560 window to 380×560 sends none.
    if (degisti) olaylar.push_back({tutamac(d), {PencereOlayi::Tur::Boyut, false}});
  });
}

// A report about a window that is already gone is silently dropped.
void PencereKaydi::odak_bildir(std::uint64_t kimlik, bool odakta) {
  (void)degistir(kimlik, [&](PencereDurumu& d, std::vector<Olay>& olaylar, bool&) {
    if (odakta)
      odak_ver(d, olaylar);
    else
      odak_al(d, olaylar);
  });
}

void PencereKaydi::olcek_bildir(std::uint64_t kimlik, double olcek) {
  // Zero, negative, NaN and infinite scales are ignored, and no event is sent for a scale change.
  if (!(olcek > 0) || !std::isfinite(olcek)) return;
  (void)degistir(kimlik, [&](PencereDurumu& d, std::vector<Olay>&, bool&) { d.olcek = olcek; });
}

void PencereKaydi::kucultuldu_bildir(std::uint64_t kimlik) {
  (void)degistir(kimlik, [&](PencereDurumu& d, std::vector<Olay>& olaylar, bool&) {
    d.kucultulmus = true;
    odak_al(d, olaylar);
  });
}

void PencereKaydi::bitti_bildir(std::uint64_t kimlik) {
  (void)degistir(kimlik, [&](PencereDurumu& d, std::vector<Olay>& olaylar, bool& son) {
    // Only a shown window is destroyed by this report; a hidden one stays registered.
    if (d.gorunur) yok_et(d.kimlik, olaylar, son);
  });
}

// The callbacks are copied under the lock and run outside it, so a handler may call back into the
// registry. The last-window callback runs after all the events.
void PencereKaydi::olaylari_gonder(std::vector<Olay>& olaylar, bool son) {
  OlayIsleyici olay;
  std::function<void()> son_pencere;
  {
    std::lock_guard k(kilit_);
    olay = olay_;
    son_pencere = son_pencere_;
  }
  if (olay)
    for (auto& o : olaylar) olay(o.pencere, o.olay);
  if (son && son_pencere) son_pencere();
}

// --- Pencere ---

Pencere::Pencere(std::shared_ptr<PencereKaydi> kayit, std::uint64_t kimlik, std::string etiket)
    : kayit_(std::move(kayit)), kimlik_(kimlik), etiket_(std::move(etiket)) {}

// Every query reads the registry's current state, so it fails once the window is closed.
ortak::Sonuc<PencereDurumu> Pencere::durum() const { return kayit_->durum(kimlik_); }

ortak::Sonuc<bool> Pencere::gorunur_mu() const {
  auto d = durum();
  if (!d) return ortak::hata(d.error());
  return d->gorunur;
}

ortak::Sonuc<double> Pencere::olcek() const {
  auto d = durum();
  if (!d) return ortak::hata(d.error());
  return d->olcek;
}

ortak::Sonuc<FizikselBoyut> Pencere::dis_boyut() const {
  auto d = durum();
  if (!d) return ortak::hata(d.error());
  // The outer size is the logical size times the scale, rounded. For example, 380×560 at scale
  // 1.25 gives 475×700.
  return FizikselBoyut{static_cast<std::uint32_t>(std::lround(d->boyut.genislik * d->olcek)),
                       static_cast<std::uint32_t>(std::lround(d->boyut.yukseklik * d->olcek))};
}

ortak::Sonuc<> Pencere::goster() const { return kayit_->islem(kimlik_, PencereIslemi::Goster); }
ortak::Sonuc<> Pencere::gizle() const { return kayit_->islem(kimlik_, PencereIslemi::Gizle); }
ortak::Sonuc<> Pencere::odakla() const { return kayit_->islem(kimlik_, PencereIslemi::Odakla); }
ortak::Sonuc<> Pencere::kucultmeyi_kaldir() const {
  return kayit_->islem(kimlik_, PencereIslemi::KucultmeyiKaldir);
}
ortak::Sonuc<> Pencere::konum_ayarla(FizikselKonum konum) const { return kayit_->konum_ayarla(kimlik_, konum); }
ortak::Sonuc<> Pencere::boyut_ayarla(MantiksalBoyut boyut) const { return kayit_->boyut_ayarla(kimlik_, boyut); }
ortak::Sonuc<> Pencere::buyutmeyi_degistir() const {
  return kayit_->islem(kimlik_, PencereIslemi::BuyutmeyiDegistir);
}
ortak::Sonuc<> Pencere::surukle() const { return kayit_->islem(kimlik_, PencereIslemi::Surukle); }
ortak::Sonuc<> Pencere::kapat() const { return kayit_->islem(kimlik_, PencereIslemi::Kapat); }

}  // namespace masaustu
