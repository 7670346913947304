/*
 * Checks for updates and installs them, and writes each outcome into the host's update record.
 * `denetle` gets the updater from `kaynak`, then under the record's lock sets the time, version,
 * notes or error and keeps a found update as pending. `indir_ve_kur` allows one install at a time:
 * it downloads the pending update, reports progress through `Ilerleme`, then asks the application
 * to restart and waits for its answer. The loop thread does a check after ILK_DENETIM and then one
 * every DENETIM_ARASI. `durdur` cancels a transfer and ends the loop's wait.
 */
#include "app/kabuk/guncelleme.hpp"

#include <algorithm>
#include <future>
#include <system_error>

namespace app {

// Progress is inen_ × 1000 / max(total, 1), capped at 1000. With a total of 2000, a first chunk of
// 250 bytes gives 125 and is reported. Another 10 bytes give 130, a new whole percent, so it is
// reported too. Then 5 more bytes give 132, still 13 %, so nothing is reported.
std::optional<std::uint16_t> Ilerleme::parca(std::size_t uzunluk, std::optional<std::uint64_t> toplam) {
  inen_ += uzunluk;
  std::uint16_t p = 0;
  if (toplam)
    p = static_cast<std::uint16_t>(std::min<std::uint64_t>(inen_ * ILERLEME_OLCEGI / std::max<std::uint64_t>(*toplam, 1),
                                                           ILERLEME_OLCEGI));
  // While the total is unknown, p stays 0 and so matches son_'s starting 0: nothing is reported.
  if (p / 10 == son_ / 10) return std::nullopt;
  son_ = p;
  return p;
}

GuncellemeDenetimi::GuncellemeDenetimi(GuncellemeAyari ayar) : ayar_(std::move(ayar)) {
  // With this default, the loop and `durdur` always have a waiter they can use.
  if (!ayar_.bekleyici) ayar_.bekleyici = std::make_unique<GercekBekleyici>();
}

GuncellemeDenetimi::~GuncellemeDenetimi() {
  // Stopping first makes the loop's wait return false, so the join below can finish.
  durdur();
  if (!dongu_.joinable()) return;
  // The loop may hold the last reference to what owns this object while it pushes the status.
  if (dongu_.get_id() == std::this_thread::get_id())
    dongu_.detach();
  else
    dongu_.join();
}

ortak::Sonuc<std::optional<std::string>> GuncellemeDenetimi::denetle() {
  ortak::Sonuc<std::optional<masaustu::Guncelleme>> sonuc = std::nullopt;
  auto guncelleyici = ayar_.kaynak ? ayar_.kaynak() : ortak::hata("güncelleyici yok");
  if (!guncelleyici)
    sonuc = ortak::hata(guncelleyici.error());
  else
    sonuc = (*guncelleyici)->denetle(durdurma_.get_token());
  auto& host = *ayar_.host;
  // The pending update is stored inside the record's lock, keeping the order of record first, then
  // bekleyen_.
  return host.guncelleme.ile([&](GuncellemeDurumu& g) -> ortak::Sonuc<std::optional<std::string>> {
    g.denetlendi = host.simdi_ms();
    if (!sonuc) {
      g.hata = sonuc.error().mesaj;
      return ortak::hata(sonuc.error());
    }
    if (!*sonuc) {
      g.surum.reset();
      g.notlar.reset();
      g.hata.reset();
      return std::nullopt;
    }
    g.surum = (*sonuc)->surum;
    g.notlar = (*sonuc)->notlar;
    g.hata.reset();
    bekleyen_.ile([&](auto& b) { b = **sonuc; });
    return (*sonuc)->surum;
  });
}

void GuncellemeDenetimi::basarisiz(const std::string& mesaj, const std::function<void()>& durum_yay) {
  ayar_.host->guncelleme.ile([&](GuncellemeDurumu& g) {
    g.iniyor.reset();
    g.hata = mesaj;
  });
  durum_yay();
}

ortak::Sonuc<> GuncellemeDenetimi::indir_ve_kur(masaustu::Uygulama& uygulama, const std::function<void()>& durum_yay) {
  // A second caller is refused at once instead of waiting behind the running install.
  std::unique_lock kilit(kurulum_, std::try_to_lock);
  if (!kilit) return ortak::hata(std::string(KURULUM_SURUYOR));
  return kur(uygulama, durum_yay);
}

ortak::Sonuc<> GuncellemeDenetimi::kur(masaustu::Uygulama& uygulama, const std::function<void()>& durum_yay) {
  // A copy is taken, so bekleyen_ is not held during the long download.
  auto g = bekleyen_.kopya();
  if (!g) return ortak::hata(std::string(YENI_SURUM_YOK));
  auto& host = *ayar_.host;
  // Progress 0 is published before the transfer starts, so a progress display appears at once.
  host.guncelleme.ile([](GuncellemeDurumu& d) { d.iniyor = 0; });
  durum_yay();

  auto guncelleyici = ayar_.kaynak ? ayar_.kaynak() : ortak::hata("güncelleyici yok");
  Ilerleme ilerleme;
  auto r = guncelleyici ? (*guncelleyici)->indir_ve_kur(*g,
                                                        [&](std::size_t n, std::optional<std::uint64_t> toplam) {
                                                          auto p = ilerleme.parca(n, toplam);
                                                          if (!p) return;
                                                          host.guncelleme.ile([&](GuncellemeDurumu& d) { d.iniyor = *p; });
                                                          durum_yay();
                                                        },
                                                        durdurma_.get_token())
                        : ortak::Sonuc<>(ortak::hata(guncelleyici.error()));
  if (!r) {
    basarisiz(r.error().mesaj, durum_yay);
    return r;
  }

  // The new program is in place: the framework ends this process and starts it again. Only a
  // replacement that could not happen comes back here.
  auto vaat = std::make_shared<std::promise<ortak::Sonuc<>>>();
  // This blocks until the restart callback reports back, which only happens when the replacement
  // failed.
  auto sonuc = vaat->get_future();
  uygulama.yeniden_baslat([vaat](ortak::Sonuc<> s) { vaat->set_value(std::move(s)); });
  auto yeniden = sonuc.get();
  if (!yeniden) basarisiz(yeniden.error().mesaj, durum_yay);
  return yeniden;
}

void GuncellemeDenetimi::durdur() {
  // The token cancels the updater's transfer, and the waiter's `durdur` ends the loop's pause.
  durdurma_.request_stop();
  ayar_.bekleyici->durdur();
}

void GuncellemeDenetimi::dongu_baslat(std::function<void()> durum_yay) {
  // Only one loop thread can run; later calls do nothing.
  if (dongu_.joinable()) return;
  try {
    dongu_ = std::thread([this, durum_yay = std::move(durum_yay)] {
      if (ayar_.kaynak)
        if (auto g = ayar_.kaynak()) (*g)->artiklari_sil();
      // A stop during the first wait ends the thread before any check.
      if (!ayar_.bekleyici->bekle(ILK_DENETIM)) return;
      do {
        // Read anew before every check: switching it on takes effect at the next wake-up.
        if (ayar_.host->uygulama_ayari().otomatik_guncelle) {
          (void)denetle();
          durum_yay();
        }
      } while (ayar_.bekleyici->bekle(DENETIM_ARASI));
    });
  } catch (const std::system_error&) {
    // No thread: no periodic check; the command still checks.
  }
}

}  // namespace app
