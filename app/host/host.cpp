#include "app/host/host.hpp"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "app/host/dinleyici.hpp"
#include "app/host/platform_hizmetleri.hpp"
#include "ekran/taninan_deposu.hpp"

namespace app {

namespace {

std::string bilgisayar_adi(const sistem::Ortam& ortam) {
  // An empty value stays empty; unset or not valid text gives the platform's name.
  return ortam.degisken("COMPUTERNAME").value_or("Windows");
}

HostAyari panosuyla(HostAyari ayar) {
  if (!ayar.pano) ayar.pano = platform_panosu(*ayar.ortam);
  return ayar;
}

// The folder the caller decided, held locked; or, without one, the folder of the environment taken
// now.
VeriKlasoru veri_al(HostAyari& ayar) {
  if (!ayar.veri) {
    auto yol = veri_klasoru(*ayar.ortam);
    if (!yol) return {{}, ortak::hata(yol.error())};
    return {*yol, VeriKilidi::al(*yol)};
  }
  auto v = std::move(*ayar.veri);
  ayar.veri.reset();
  if (v.kilit) {
    auto r = v.kilit->kilitle();
    if (!r) v.kilit = ortak::hata(r.error());
    else if (!*r) v.kilit = ortak::hata(v.kilit->kullanimda());
  }
  return v;
}

// The accepted folder opened once more, for the store files; none when refused or unopenable.
std::shared_ptr<const ortak::Tanimlayici> ayri_acilmis(const VeriKlasoru& v) {
  if (!v.kilit) return nullptr;
  auto k = v.kilit->klasor();
  if (!k) return nullptr;
  return std::make_shared<const ortak::Tanimlayici>(std::move(*k));
}

std::unique_ptr<Bekleyici> ya_da_gercek(std::unique_ptr<Bekleyici> b) {
  return b ? std::move(b) : std::make_unique<GercekBekleyici>();
}

// Starts a thread object; a refused thread is dropped silently.
template <class T, class... A>
std::unique_ptr<T> iplik_baslat(A&&... a) {
  try {
    return std::make_unique<T>(std::forward<A>(a)...);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<Host> Host::yeni(HostAyari ayar) { return std::shared_ptr<Host>(new Host(std::move(ayar))); }

// Members are built in declaration order: the folder is taken first, then read in the order of yeni.
Host::Host(HostAyari ayar)
    : ayar_(panosuyla(std::move(ayar))),
      saat_(*ayar_.saat),
      veri_(veri_al(ayar_)),
      veri_klasoru_(ayri_acilmis(veri_)),
      klasor(veri_.yol),
      uygulama(depo_yeri("uygulama.json")),
      sistem_adi(bilgisayar_adi(*ayar_.ortam)),
      taninanlar(std::make_shared<ortak::Kilitli<ekran::TaninanDeposu>>(
          ekran::TaninanDeposu::yukle(depo_yeri("taninanlar.json")))),
      eslesme_acik(std::make_shared<std::atomic<bool>>(false)),
      baglantilar(std::make_shared<ekran::BagliOturumlar>()),
      kullanim(KullanimDeposu::yukle(depo_yeri("kullanim.json"))),
      son_olcum_yayini(saat_.monoton()),
      yayin(ekran::YAYIN_KAPASITESI),
      en_cok_tablet(std::make_shared<std::atomic<unsigned>>(1)),
      pano_esitleme_(*ayar_.pano, [this](std::string_view satir) { gunluge_yaz(satir); }) {
  ayar_.pano_bekleyici = ya_da_gercek(std::move(ayar_.pano_bekleyici));
  ayar_.ag_bekleyici = ya_da_gercek(std::move(ayar_.ag_bekleyici));
  if (!ayar_.fabrika || !ayar_.ekran_boyutu || !ayar_.surucu_kurulu_mu) {
    // The simulated machine in a refused data folder is not used either.
    auto k = platform_kancalari(makine_hizmetleri_kur(*ayar_.ortam, veri_.kabul_edilen(), saat_));
    if (!ayar_.fabrika) ayar_.fabrika = std::move(k.fabrika);
    if (!ayar_.ekran_boyutu) ayar_.ekran_boyutu = std::move(k.ekran_boyutu);
    if (!ayar_.surucu_kurulu_mu) ayar_.surucu_kurulu_mu = std::move(k.surucu_kurulu_mu);
  }
  // Files that did not read whole, in the order they were read.
  if (auto& u = uygulama.uyari()) kayit_uyar(*u);
  if (auto u = taninanlar->ile([](const ekran::TaninanDeposu& t) { return t.uyari(); })) kayit_uyar(*u);
  if (auto u = kullanim.ile([](const KullanimDeposu& k) { return k.uyari(); })) kayit_uyar(*u);
}

ortak::DosyaYeri Host::depo_yeri(std::string_view ad) const {
  if (!veri_.kilit || !veri_klasoru_) return {};
  return {veri_klasoru_, klasor / ad};
}

ortak::Sonuc<> Host::veri_klasoru_hazir() const {
  if (birakildi_.load()) return ortak::hata("program kapanıyor");
  if (!veri_.kilit) return ortak::hata(veri_.kilit.error());
  return {};
}

void Host::veri_klasorunu_birak() {
  // Each store writes under its lock and looks at the flag under it: a write that began before this
  // has ended when the lock is taken, and none starts after.
  std::lock_guard yazma(ayar_yazma_);
  kullanim.ile([&](KullanimDeposu&) {
    taninanlar->ile([&](ekran::TaninanDeposu&) {
      if (birakildi_.exchange(true)) return;
      if (veri_.kilit) veri_.kilit->birak();
    });
  });
}

bool Host::dinleyici_bitti(std::chrono::milliseconds sure) {
  auto& s = *dinleyici_sonu_;
  std::unique_lock k(s.kilit);
  return s.cv.wait_for(k, sure, [&] { return !s.basladi || s.bitti; });
}

Host::~Host() { durdur(); }

void Host::baslat(const std::shared_ptr<Host>& host, asio::any_io_executor yurutucu,
                  std::function<void()> durum_bildir, std::function<void()> cihaz_ekle_ac) {
  {
    std::lock_guard k(host->iplikler_);
    Host* h = host.get();  // the threads end in durdur, before the host goes
    host->pano_yazici_ = iplik_baslat<PanoYazici>(h->pano_esitleme_);
    host->pano_izleyici_ = iplik_baslat<PanoIzleyici>(
        h->pano_esitleme_, [h] { return h->pano_acik_mi(); },
        [h](ekran::PanoOgesi oge) { (void)h->yayin.gonder(ekran::host_mesaji::Pano{std::move(oge)}); },
        *h->ayar_.pano_bekleyici);
    host->ag_izleyici_ = iplik_baslat<AgIzleyici>([h] { return h->ag_yenile(); }, durum_bildir,
                                                  *h->ayar_.ag_bekleyici);
  }
  {
    std::lock_guard k(host->dinleyici_sonu_->kilit);
    host->dinleyici_sonu_->basladi = true;
  }
  // Marked ended once the task has let its endpoint go, whether it completed or was dropped.
  asio::co_spawn(yurutucu, dinleyici_gorevi(host, std::move(durum_bildir), std::move(cihaz_ekle_ac)),
                 [son = host->dinleyici_sonu_](std::exception_ptr) {
                   std::lock_guard k(son->kilit);
                   son->bitti = true;
                   son->cv.notify_all();
                 });
}

void Host::durdur() {
  {
    std::lock_guard k(iplikler_);
    // Another program's item being read (a large image sent slowly, or never ending) must not
    // hold the stop up: the clipboard is let go before its threads are joined.
    if (pano_izleyici_ || pano_yazici_) ayar_.pano->birak();
    ag_izleyici_.reset();
    pano_izleyici_.reset();
    pano_yazici_.reset();
  }
  // Stopped first, so that the listener hands discovery nothing more; then discovery goes.
  auto uc = calisma_.ile([](Calisma& c) {
    c.durdu = true;
    return std::exchange(c.uc, nullptr);
  });
  kesif.ile([](KesifYuvasi& k) {
    k.gorev.reset();
    k.yurutucu.reset();  // no responder starts after this
  });
  if (uc) uc->kapat(0, "bitti");
  kablo_durdurma_->durdur();
  sunucu.ile([](auto& s) { s.reset(); });
}

void Host::kayit_uyar(std::string_view satir) {
  gunluge_yaz(satir);
  kayit_uyarisi.ile([&](std::optional<std::string>& u) { u = u ? fmt::format("{}\n{}", *u, satir) : std::string(satir); });
}

void Host::gunluge_yaz(std::string_view satir) const {
  if (ayar_.gunluk) {
    ayar_.gunluk(satir);
    return;
  }
  std::string s(satir);
  s += '\n';
  std::fputs(s.c_str(), stderr);
}

void Host::pano_uygula(ekran::PanoOgesi oge) {
  std::lock_guard k(iplikler_);
  if (pano_yazici_) pano_yazici_->ekle(std::move(oge));
}

bool Host::pano_acik_mi() const {
  return baglilar.ile([&](const std::vector<BagliCihaz>& satirlar) {
    std::vector<std::string> anahtarlar;
    anahtarlar.reserve(satirlar.size());
    for (auto& s : satirlar) anahtarlar.push_back(s.acik);
    return taninanlar->ile([&](const ekran::TaninanDeposu& d) { return pano_paylasiliyor_mu(anahtarlar, d); });
  });
}

bool Host::ag_yenile() {
  auto anahtar = ag_anahtari(ayar_.yerel_adres());
  return taninanlar->ile([&](ekran::TaninanDeposu& d) { return ag_anahtarini_yaz(d, std::move(anahtar)); });
}

namespace {

// Where the row's count goes on from: its start, or the end of what a save before a restart took.
std::uint64_t sayim_baslangici(const BagliCihaz& satir) { return std::max(satir.baslangic, satir.sayildi); }

}  // namespace

void Host::kullanima_ekle(const BagliCihaz& satir) { kullanim_say(satir, simdi_ms()); }

std::uint64_t Host::kullanim_say(const BagliCihaz& satir, std::uint64_t simdi) {
  auto bas = sayim_baslangici(satir);
  auto saniye = simdi > bas ? (simdi - bas) / 1000 : 0;
  kullanim.ile([&](KullanimDeposu& k) {
    if (!birakildi_.load()) k.ekle(satir.acik, bas, saniye, satir.baslangic);
  });
  return saniye;
}

void Host::cikista_kaydet() {
  baglilar.ile([&](std::vector<BagliCihaz>& satirlar) {
    for (auto& s : std::exchange(satirlar, {})) kullanima_ekle(s);
  });
}

void Host::kullanimi_kaydet() {
  auto simdi = simdi_ms();
  baglilar.ile([&](std::vector<BagliCihaz>& satirlar) {
    for (auto& s : satirlar) {
      // Whole seconds were counted: the part of a second left over is counted with the rest.
      auto saniye = kullanim_say(s, simdi);
      s.sayildi = sayim_baslangici(s) + saniye * 1000;
    }
  });
}

}  // namespace app
