#include "app/kabuk/calistir.hpp"

#include <algorithm>
#include <cstdio>
#include <future>

#include <asio/thread_pool.hpp>
#include <fmt/format.h>

#include "app/kabuk/guncelleme.hpp"
#include "app/kabuk/komutlar.hpp"
#include "app/kabuk/pencereler.hpp"
#include "app/kabuk/tepsi.hpp"
#include "masaustu/sayfalar.hpp"

namespace app {

namespace {

constexpr auto HAVUZ_BEKLEMESI = std::chrono::seconds(2);
// How long quitting waits for the listener to let its port go.
constexpr auto DINLEYICI_BEKLEMESI = std::chrono::milliseconds(2000);

bool var_mi(const std::vector<std::string>& argumanlar, std::string_view aranan) {
  return std::find(argumanlar.begin(), argumanlar.end(), aranan) != argumanlar.end();
}

void satir_yaz(const std::string& s) {
  std::fputs((s + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// A start that fails says so where its user looks, not only on standard error.
int baslatilamadi(const CalistirAyari& ayar, const std::string& neden) {
  satir_yaz(fmt::format("{} başlatılamadı: {}", masaustu::URUN_ADI, neden));
  if (ayar.baslatilamadi) ayar.baslatilamadi(neden);
  return 101;
}

// Lets the runtime's work end on its own for a moment (sessions close with their reason), then
// abandons what is left (tasks that never end, such as a dialog nobody answers).
void havuzu_bitir(asio::thread_pool& havuz) {
  auto bitti = std::async(std::launch::async, [&havuz] { havuz.join(); });
  if (bitti.wait_for(HAVUZ_BEKLEMESI) != std::future_status::ready) havuz.stop();
  bitti.wait();
}

}  // namespace

bool cihaz_ekle_istendi(const std::vector<std::string>& argumanlar) { return var_mi(argumanlar, "--cihaz-ekle"); }
bool ayarlar_istendi(const std::vector<std::string>& argumanlar) { return var_mi(argumanlar, "--ayarlar"); }

std::function<void()> durum_bildirici(const std::shared_ptr<Kabuk>& kabuk) {
  return [zayif = std::weak_ptr<Kabuk>(kabuk)] {
    auto k = zayif.lock();
    if (!k) return;
    if (auto u = k->uygulama.lock()) durum_yay(*k, *u);
  };
}

std::function<void()> cihaz_ekle_acici(const std::shared_ptr<Kabuk>& kabuk) {
  return [zayif = std::weak_ptr<Kabuk>(kabuk)] {
    auto k = zayif.lock();
    if (!k) return;
    if (auto u = k->uygulama.lock()) pencere_ac(*k, *u, CIHAZ_EKLE_ETIKETI);
  };
}

std::function<void(std::string_view)> tek_ornek_acici(const std::shared_ptr<Kabuk>& kabuk,
                                                     masaustu::Uygulama& uygulama) {
  // Runs on the listener's thread, which the shell stops before the application goes: it posts the
  // window to the main thread and holds nothing.
  return [zayif = std::weak_ptr<Kabuk>(kabuk), u = std::weak_ptr<masaustu::Uygulama>(uygulama.shared_from_this())](
             std::string_view etiket) {
    auto uygulama = u.lock();
    if (!uygulama) return;
    (void)uygulama->ana_iplikte([zayif, u, etiket = std::string(etiket)] {
      auto k = zayif.lock();
      auto uygulama = u.lock();
      if (k && uygulama) pencere_ac(*k, *uygulama, etiket);
    });
  };
}

ortak::Sonuc<> hazirla(const std::shared_ptr<Kabuk>& kabuk, masaustu::Uygulama& uygulama) {
  auto& k = *kabuk;
  if (auto r = tepsi_kur(k, uygulama); !r) return r;
  if (k.tek_ornek_ayari && !k.tek_ornek) k.tek_ornek = TekOrnekDinleyici::baslat(tek_ornek_acici(kabuk, uygulama), *k.tek_ornek_ayari);
  if (auto r = menu_penceresi_kur(uygulama); !r) satir_yaz("menü paneli kurulamadı: " + r.error().mesaj);
  Host::baslat(k.host, k.yurutucu, durum_bildirici(kabuk), cihaz_ekle_acici(kabuk));

  // The start window; the store's lock is released before any window is touched.
  if (cihaz_ekle_istendi(k.argumanlar)) {
    kendiliginden_ac(k, uygulama, CIHAZ_EKLE_ETIKETI);
  } else if (ayarlar_istendi(k.argumanlar)) {
    kendiliginden_ac(k, uygulama, AYARLAR_ETIKETI);
  } else {
    bool cihaz_yok = k.host->taninanlar->ile([](const ekran::TaninanDeposu& d) { return d.cihazlar().empty(); });
    if (cihaz_yok) kendiliginden_ac(k, uygulama, AYARLAR_ETIKETI);
  }

  // What's new: once per version; the first run only records the version.
  auto ayar = k.host->uygulama_ayari();
  if (ayar.son_surum.empty()) {
    ayar.son_surum = std::string(SURUM);
    (void)k.host->uygulama_yaz(std::move(ayar));
  } else if (ayar.son_surum != SURUM) {
    kendiliginden_ac(k, uygulama, YENILIKLER_ETIKETI);
  }

  k.guncelleyici->dongu_baslat(durum_bildirici(kabuk));
  durum_yay(k, uygulama);
  return {};
}

void calisma_olayi(Kabuk& kabuk, masaustu::CalismaOlayi& olay) {
  if (auto* c = std::get_if<masaustu::Cikiyor>(&olay)) {
    if (c->yeniden_baslatma) {
      // The lock stays until the new run has started (the descriptor is close-on-exec), and the
      // sessions stay listed in case it does not.
      kabuk.host->kullanimi_kaydet();
      return;
    }
    // A copy started from now on finds no listener to hand its request to and waits for the data
    // folder: the sessions and ports go first, then the usage is saved. The lock stays until the
    // windows' browsers, which live in the data folder, have ended (Kapandi).
    kabuk.tek_ornek.reset();
    kabuk.host->durdur();
    (void)kabuk.host->dinleyici_bitti(DINLEYICI_BEKLEMESI);
    kabuk.host->cikista_kaydet();
    return;
  }
  if (std::holds_alternative<masaustu::Kapandi>(olay)) {
    // Nothing of the windows is left: a copy waiting for the data folder takes it from here.
    kabuk.host->veri_klasorunu_birak();
    return;
  }
  if (auto* y = std::get_if<masaustu::YenidenBaslamadi>(&olay)) {
    yeniden_baslamadi(kabuk, y->pencereler);
    return;
  }
  auto& istek = std::get<masaustu::CikisIstegi>(olay);
  if (!istek.kod) istek.engelle();  // the last window closed: the program stays in the tray
}

void yeniden_baslamadi(Kabuk& kabuk, const std::vector<std::string>& pencereler) {
  kabuk.yeniden_baslatilamadi.store(true);
  auto uygulama = kabuk.uygulama.lock();
  if (!uygulama) return;
  // Their pages were told to close: each window is made anew by its label, as it first opens.
  for (auto& etiket : pencereler)
    if (auto p = uygulama->pencere(etiket)) (void)p->kapat();
  for (auto& etiket : pencereler) {
    if (etiket == PANEL_ETIKETI) {
      if (auto r = menu_penceresi_kur(*uygulama); !r) satir_yaz("menü paneli kurulamadı: " + r.error().mesaj);
    } else {
      pencere_ac(kabuk, *uygulama, etiket);
    }
  }
}

void pencere_olayi(Kabuk& kabuk, masaustu::Uygulama& uygulama, const masaustu::Pencere& pencere,
                   const masaustu::PencereOlayi& olay) {
  using Tur = masaustu::PencereOlayi::Tur;
  if (pencere.etiket() == PANEL_ETIKETI && olay.tur == Tur::Odak && !olay.odakta) {
    panel_odagi_kaybetti(kabuk, pencere);
  } else if (pencere.etiket() == PANEL_ETIKETI && olay.tur == Tur::Boyut) {
    panel_boyutlandi(kabuk, uygulama, pencere);
  } else if (pencere.etiket() == CIHAZ_EKLE_ETIKETI && olay.tur == Tur::Yikildi) {
    kabuk.host->eslesme(false);
    durum_yay(kabuk, uygulama);
  }
}

masaustu::UygulamaKurulumu kabuk_kurulumu(const std::shared_ptr<Kabuk>& kabuk,
                                          std::function<void(const std::shared_ptr<Kabuk>&)> kuruldu) {
  // The framework owns these handlers and the shell owns the framework's application: they hold the
  // shell weakly.
  std::weak_ptr<Kabuk> zayif = kabuk;
  masaustu::UygulamaKurulumu k;
  k.komutlar = [zayif](masaustu::Cagri& cagri) {
    auto kabuk = zayif.lock();
    if (!kabuk) return false;
    return komut_dagit(kabuk, cagri);
  };
  k.pencere_olayi = [zayif](masaustu::Uygulama& u, const masaustu::Pencere& p, const masaustu::PencereOlayi& o) {
    if (auto kabuk = zayif.lock()) pencere_olayi(*kabuk, u, p, o);
  };
  k.hazirla = [zayif, kuruldu = std::move(kuruldu)](masaustu::Uygulama& u) -> ortak::Sonuc<> {
    auto kabuk = zayif.lock();
    if (!kabuk) return ortak::hata("kabuk yok");
    if (auto r = hazirla(kabuk, u); !r) return r;
    if (kuruldu) kuruldu(kabuk);
    return {};
  };
  k.calisma_olayi = [zayif](masaustu::Uygulama&, masaustu::CalismaOlayi& olay) {
    if (auto kabuk = zayif.lock()) calisma_olayi(*kabuk, olay);
  };
  return k;
}

int calistir(CalistirAyari ayar) {
  auto kabuk = std::make_shared<Kabuk>();
  kabuk->host = Host::yeni(std::move(ayar.host));
  kabuk->guncelleyici = std::move(ayar.guncelleyici);
  kabuk->acici = std::move(ayar.acici);
  kabuk->gorevler = std::move(ayar.gorevler);
  kabuk->saat = ayar.saat;
  if (ayar.uyu) kabuk->uyu = std::move(ayar.uyu);
  kabuk->argumanlar = std::move(ayar.argumanlar);
  kabuk->tek_ornek_ayari = std::move(ayar.tek_ornek);
  auto kurulum = kabuk_kurulumu(kabuk, std::move(ayar.kuruldu));
  // The context outlives the runtime and the application, which keep pointers into it.
  auto baglam = masaustu::baglam_kur_ya_da_cik(masaustu::BaglamGirdisi{.sayfalar = &masaustu::gomulu_sayfalar()},
                                               ayar.baslatilamadi);

  if (ayar.guncelleme_kaynagi) {
    // A copy of the context: the loop may still ask for the updater while this frame unwinds.
    auto kaynak = [f = std::move(ayar.guncelleme_kaynagi), b = std::make_shared<masaustu::UygulamaBaglami>(baglam)] {
      return f(*b);
    };
    kabuk->guncelleyici = std::make_shared<GuncellemeDenetimi>(GuncellemeAyari{kabuk->host, std::move(kaynak), nullptr});
  }

  asio::thread_pool havuz(ayar.is_parcaciklari);
  kabuk->yurutucu = havuz.get_executor();
  auto uygulama = ayar.uygulama_kur(std::move(kurulum), baglam);
  if (!uygulama) return baslatilamadi(ayar, uygulama.error().mesaj);
  kabuk->uygulama = *uygulama;
  kabuk->giris_kur(**uygulama);
  if (ayar.baslarken) ayar.baslarken(kabuk);

  auto kod = (*uygulama)->calistir();

  // An update transfer would hold the runtime's end for as long as the server keeps it going.
  kabuk->guncelleyici->durdur();
  kabuk->tek_ornek.reset();
  kabuk->host->durdur();
  uygulama->reset();
  havuzu_bitir(havuz);
  // The ended sessions' frame threads are joined and their sources released on the pool for blocking
  // work, which the runtime does not wait for: a thread may still be encoding a picture, an encoder
  // closing its stream.
  if (!kabuk->host->kaynak_birakici->bekle(ayar.kaynak_beklemesi) && ayar.kaynaklar_surerken) ayar.kaynaklar_surerken();
  if (!kod) return baslatilamadi(ayar, kod.error().mesaj);
  return *kod;
}

}  // namespace app
