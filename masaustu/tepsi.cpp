/*
 * Keeps a tray's changeable state, meaning its menu entries, icon and tooltip, and reports every
 * change as a full TepsiDurumu snapshot to the callback given to TepsiModeli. Menu edits go
 * through degistir, which then calls the listener that the model registers in its constructor, so
 * menu changes and icon or tooltip changes reach the same callback. Tepsi and MenuOgesi are thin
 * handles that forward to the shared model and menu.
 */
#include "masaustu/tepsi.hpp"

#include <set>
#include <utility>

namespace masaustu {

ortak::Sonuc<std::shared_ptr<Menu>> Menu::yeni(std::vector<MenuOgesiAyari> ogeler) {
  std::set<std::string> idler;
  for (auto& o : ogeler)
    if (!o.ayirici && !idler.insert(o.id).second) return ortak::hata("menü öğesi iki kez var: " + o.id);
  return std::shared_ptr<Menu>(new Menu(std::move(ogeler)));
}

std::vector<MenuOgesiAyari> Menu::ogeler() const {
  std::lock_guard k(kilit_);
  return ogeler_;
}

template <class F>
ortak::Sonuc<> Menu::degistir(std::string_view id, F&& f) {
  std::function<void()> degisti;
  {
    std::lock_guard k(kilit_);
    auto it = std::find_if(ogeler_.begin(), ogeler_.end(), [&](auto& o) { return !o.ayirici && o.id == id; });
    if (it == ogeler_.end()) return ortak::hata("menü öğesi yok: " + std::string(id));
    f(*it);
    // The listener is copied under the lock but called after it is released, because it runs
    // bildir, whose durum() locks this kilit_ again through ogeler().
    degisti = degisti_;
  }
  if (degisti) degisti();
  return {};
}

ortak::Sonuc<> Menu::metin_ayarla(std::string_view id, std::string metin) {
  return degistir(id, [&](MenuOgesiAyari& o) { o.metin = std::move(metin); });
}

ortak::Sonuc<> Menu::etkin_ayarla(std::string_view id, bool etkin) {
  return degistir(id, [&](MenuOgesiAyari& o) { o.etkin = etkin; });
}

void Menu::degisince(std::function<void()> f) {
  std::lock_guard k(kilit_);
  degisti_ = std::move(f);
}

TepsiModeli::TepsiModeli(TepsiAyari ayar, std::function<void(const TepsiDurumu&)> degisti)
    : ayar_(std::move(ayar)), degisti_(std::move(degisti)), simge_(ayar_.simge), ipucu_(ayar_.ipucu) {
  // From here on, menu edits report through bildir just as icon and tooltip changes do.
  if (ayar_.menu) ayar_.menu->degisince([this] { bildir(); });
}

TepsiDurumu TepsiModeli::durum() const {
  TepsiDurumu d;
  d.id = ayar_.id;
  d.sablon = ayar_.sablon;
  d.sol_tikta_menu = ayar_.sol_tikta_menu;
  // The menu is read before kilit_ is taken, so the two mutexes are never held together.
  if (ayar_.menu) d.menu = ayar_.menu->ogeler();
  std::lock_guard k(kilit_);
  d.simge = simge_;
  d.ipucu = ipucu_;
  return d;
}

void TepsiModeli::simge_ayarla(Simge simge) {
  {
    std::lock_guard k(kilit_);
    simge_ = std::move(simge);
  }
  bildir();
}

void TepsiModeli::ipucu_ayarla(std::string ipucu) {
  {
    std::lock_guard k(kilit_);
    ipucu_ = std::move(ipucu);
  }
  bildir();
}

void TepsiModeli::bildir() {
  if (degisti_) degisti_(durum());
}

const std::string& Tepsi::id() const { return model_->ayar().id; }
TepsiDurumu Tepsi::durum() const { return model_->durum(); }
void Tepsi::simge_ayarla(Simge simge) const { model_->simge_ayarla(std::move(simge)); }
void Tepsi::ipucu_ayarla(std::string ipucu) const { model_->ipucu_ayarla(std::move(ipucu)); }

std::optional<MenuOgesi> Tepsi::oge(std::string_view id) const {
  auto& menu = model_->ayar().menu;
  if (!menu) return std::nullopt;
  // The returned handle keeps the shared menu and the id, so later edits through it still go
  // through degistir and are reported.
  for (auto& o : menu->ogeler())
    if (!o.ayirici && o.id == id) return MenuOgesi(menu, o.id);
  return std::nullopt;
}

}  // namespace masaustu
