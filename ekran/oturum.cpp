#include "ekran/oturum.hpp"

#include <cstdio>
#include <random>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include "ekran/cerceve.hpp"
#include "ekran/dongu_durumu.hpp"
#include "ekran/dosya_aktarimi.hpp"
#include "ekran/kare_dongusu.hpp"
#include "ekran/kisayol.hpp"
#include "ekran/zaman.hpp"

namespace ekran {

namespace {

using ortak::Sonuc;
using tasima::awaitable;

struct Tik {};

// Reads the peer's messages and forwards them, waiting for room; ends on the first read or decode
// error, at the end of the stream, or once the loop's receiver is gone. The session then ends as
// "bitti" whatever the cause, so a frame the peer got wrong is told on standard error.
awaitable<void> mesaj_okuyucu(std::shared_ptr<tasima::AlAkisi> al, ortak::Gonderici<Mesaj> mesajlar) {
  for (;;) {
    auto m = co_await cerceve_oku(*al);
    if (!m) {
      if (bozuk_cerceve_mi(m.error())) std::fprintf(stderr, "oturum bitti: %s\n", m.error().mesaj.c_str());
      co_return;
    }
    bool iletildi = co_await mesajlar.gonder(std::move(*m));
    if (!iletildi) co_return;
  }
}

// The measurement timer: a tick at once, then one every `aralik`; a tick the loop has not taken
// yet is not repeated. Ends when `dur` is signalled or the loop is gone.
awaitable<void> saatci(std::chrono::nanoseconds aralik, ortak::Gonderici<Tik> tikler,
                       std::shared_ptr<ortak::Isaret> dur) {
  using Saat = std::chrono::steady_clock;
  auto sonraki = Saat::now();
  for (;;) {
    if (auto r = tikler.gonder_dene(Tik{}); !r && r.error() == ortak::KanalHatasi::Kapali) co_return;
    sonraki += aralik;
    auto simdi = Saat::now();
    if (sonraki < simdi) sonraki = simdi;
    bool durdu = co_await dur->bekle(sonraki - simdi);
    if (durdu) co_return;
  }
}

// Hands every bidirectional stream the peer opens to the loop, then the error that ends the waiting.
awaitable<void> akis_kabulcu(tasima::BaglantiPtr baglanti, ortak::Gonderici<Sonuc<tasima::CiftYonluAkis>> akislar) {
  for (;;) {
    auto akis = co_await baglanti->cift_yonlu_kabul();
    bool bitti = !akis;
    if (!akislar.gonder_dene(std::move(akis))) co_return;
    if (bitti) co_return;
  }
}

class Dongu {
 public:
  Dongu(const OturumOrtami& ortam, DonguBaslangici b)
      : ortam_(ortam), b_(std::move(b)), durum_(b_.ekran, b_.ayar, b_.sinirlar, ortam.saat->monoton()) {}

  awaitable<Sonuc<>> calistir();

 private:
  awaitable<bool> paket();
  awaitable<bool> mesaj();
  awaitable<bool> tik();
  awaitable<bool> yayin();
  awaitable<bool> akis();
  bool kapanis();
  awaitable<void> mesaj_isle(Mesaj m);
  awaitable<void> yaz(const Mesaj& m);
  void bitir(Sonuc<> sonuc) {
    if (!son_) son_ = std::move(sonuc);
  }
  void olay(OturumOlayi o) { ortam_.olay_gonderici.gonder_dene(std::move(o)); }
  // Released off the session's path, with what it points into, once `kare_isi` (the frame thread
  // that borrows it, if there is one) has ended.
  void kaynagi_birak(std::thread kare_isi = {}) {
    ortam_.kaynak_birakici->birak(std::move(b_.cift.kaynak), std::move(b_.kaynak_sahibi), std::move(kare_isi));
  }
  // Makes `alici` a source of the loop: whatever arrives on it wakes the loop's one signal.
  template <class A>
  void kaynak_ekle(std::optional<A>& yuva, A alici) {
    alici.isaret_paylas(isaret_);
    yuva.emplace(std::move(alici));
  }
  // The new rate to the frame source, then to the peer.
  awaitable<void> hiz_degisti(std::uint32_t kbit) {
    komut_->gonder_dene(kbit);
    const Mesaj m = mesaj::BitHizi{kbit};
    co_await yaz(m);
  }

  const OturumOrtami& ortam_;
  DonguBaslangici b_;
  DonguDurumu durum_;
  asio::any_io_executor ex_;
  std::shared_ptr<ortak::Isaret> isaret_ = std::make_shared<ortak::Isaret>();
  std::optional<ortak::YayinAlici<HostMesaji>> yayin_;
  std::optional<ortak::Alici<KodluPaket>> paketler_;
  std::optional<ortak::Gonderici<KareKomutu>> komut_;
  std::optional<ortak::Alici<Mesaj>> mesajlar_;
  std::optional<ortak::Alici<Tik>> tikler_;
  std::optional<ortak::Alici<Sonuc<tasima::CiftYonluAkis>>> akislar_;
  std::optional<ortak::Alici<tasima::KapanisBilgisi>> kapanis_;
  std::optional<ortak::Alici<ortak::Hata>> kare_hatasi_;  // the source's failure, from the frame thread
  std::shared_ptr<std::atomic<bool>> dur_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> tikanik_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<std::size_t>> bekleyen_bayt_ = std::make_shared<std::atomic<std::size_t>>(0);
  std::optional<Sonuc<>> son_;
};

awaitable<Sonuc<>> Dongu::calistir() {
  ex_ = co_await asio::this_coro::executor;

  kaynak_ekle(yayin_, ortam_.yayin.abone_ol());
  auto [paket_g, paket_a] = ortak::kanal<KodluPaket>(PAKET_KANALI_KAPASITESI);
  kaynak_ekle(paketler_, std::move(paket_a));
  auto [komut_g, komut_a] = ortak::kanal<KareKomutu>(std::nullopt);
  komut_.emplace(std::move(komut_g));

  // The frame thread has the source to itself until it ends; it owns everything else it uses and
  // touches nothing of the loop, which does not wait for it: the thread goes to the source's
  // releaser, which joins it first, so the tablet is answered without waiting for the picture the
  // thread may still be encoding. The source's failure comes before the end of the packets, so the
  // loop that sees them end finds it.
  auto [hata_g, hata_a] = ortak::kanal<ortak::Hata>(1);
  kare_hatasi_.emplace(std::move(hata_a));
  std::thread kare_isi;
  try {
    kare_isi = std::thread([komut_a = std::move(komut_a), dur = dur_, kaynak = b_.cift.kaynak.get(),
                            tikanik = tikanik_, paket_g = std::move(paket_g), hata_g = std::move(hata_g)]() mutable {
      auto paketler = std::move(paket_g);  // goes last
      try {
        auto r = kare_dongusu(std::move(komut_a), *dur, *kaynak, *tikanik, paketler);
        if (!r) hata_g.gonder_dene(std::move(r.error()));
      } catch (...) {
        // A crashed thread leaves the loop's own result standing.
      }
    });
  } catch (const std::system_error& e) {
    kaynagi_birak();
    co_return ortak::hata("kare kaynağı başlatılamadı", e.what());
  }

  auto [mesaj_g, mesaj_a] = ortak::kanal<Mesaj>(MESAJ_KANALI_KAPASITESI);
  kaynak_ekle(mesajlar_, std::move(mesaj_a));
  asio::co_spawn(ex_, mesaj_okuyucu(b_.al, std::move(mesaj_g)), asio::detached);

  // The measurement timer, and the connection's streams and end, as sources of the loop.
  auto [tik_g, tik_a] = ortak::kanal<Tik>(1);
  kaynak_ekle(tikler_, std::move(tik_a));
  auto saatci_dur = std::make_shared<ortak::Isaret>();
  asio::co_spawn(ex_, saatci(ortam_.sureler.olcum, std::move(tik_g), saatci_dur), asio::detached);

  auto [akis_g, akis_a] = ortak::kanal<Sonuc<tasima::CiftYonluAkis>>(std::nullopt);
  kaynak_ekle(akislar_, std::move(akis_a));
  asio::co_spawn(ex_, akis_kabulcu(b_.baglanti, std::move(akis_g)), asio::detached);
  auto [kapanis_g, kapanis_a] = ortak::kanal<tasima::KapanisBilgisi>(1);
  kaynak_ekle(kapanis_, std::move(kapanis_a));
  asio::co_spawn(ex_, kapanis_bekcisi(b_.baglanti, std::move(kapanis_g)), asio::detached);

  // Each round looks at the six sources from a random one on, so none can starve the others, and
  // handles the first that is ready; with none ready it waits for any of them.
  std::minstd_rand rastgele{std::random_device{}()};
  try {
    while (!son_) {
      bool islendi = false;
      auto bas = rastgele() % 6;
      for (unsigned i = 0; i < 6 && !islendi && !son_; ++i) {
        switch ((bas + i) % 6) {
          case 0: islendi = co_await paket(); break;
          case 1: islendi = co_await mesaj(); break;
          case 2: islendi = co_await tik(); break;
          case 3: islendi = co_await yayin(); break;
          case 4: islendi = co_await akis(); break;
          default: islendi = kapanis(); break;
        }
      }
      if (!islendi && !son_) co_await isaret_->bekle();
    }
  } catch (const std::exception& e) {
    // The frame thread must still be stopped; the exception becomes the reason.
    bitir(ortak::hata(e.what()));
  }

  // The end, in this order: stop flag, release the packet receiver (a thread blocked on a full
  // channel wakes up), stop the reader and the timer, hand the thread and the source over.
  dur_->store(true);
  paketler_.reset();
  mesajlar_.reset();
  saatci_dur->bildir();
  kaynagi_birak(std::move(kare_isi));
  if (auto h = kare_hatasi_->al_dene()) co_return std::unexpected(std::move(*h));
  co_return std::move(*son_);
}

awaitable<bool> Dongu::paket() {
  auto p = paketler_->al_dene();
  if (!p) {
    if (p.error() != ortak::KanalHatasi::Kapali) co_return false;
    bitir(ortak::hata("kare kaynağı durdu"));
    co_return true;
  }
  auto sira = durum_.paket_geldi();
  auto boyut = p->veri.size();
  bool dolu = bekleyen_bayt_->load() + boyut > BEKLEYEN_VIDEO_SINIRI;
  if (!dolu) {
    bekleyen_bayt_->fetch_add(boyut);
    asio::co_spawn(ex_, kare_gonder(std::move(*p), sira, b_.baglanti, bekleyen_bayt_), asio::detached);
  }
  // A packet that found no room is lost like a failed stream, and the source holds back.
  tikanik_->store(dolu || durum_.tikanik());
  co_return true;
}

awaitable<bool> Dongu::mesaj() {
  auto m = mesajlar_->al_dene();
  if (!m) {
    if (m.error() != ortak::KanalHatasi::Kapali) co_return false;
    bitir({});  // the peer's message stream ended
    co_return true;
  }
  co_await mesaj_isle(std::move(*m));
  co_return true;
}

awaitable<void> Dongu::mesaj_isle(Mesaj m) {
  if (std::holds_alternative<mesaj::AnahtarKareIste>(m)) {
    komut_->gonder_dene(std::nullopt);
  } else if (auto* k = std::get_if<mesaj::KareAlindi>(&m)) {
    durum_.onaylandi(k->sira);
  } else if (std::holds_alternative<mesaj::Ayril>(m)) {
    bitir({});
  } else if (auto* s = std::get_if<mesaj::SaatSor>(&m)) {
    const Mesaj yanit = mesaj::SaatYanit{s->tablet_us, simdi_mikrosaniye(*ortam_.saat)};
    co_await yaz(yanit);
  } else if (auto* g = std::get_if<mesaj::Girdi>(&m)) {
    // The user's input setting is an access right: with it off, nothing from the peer is applied.
    if (!b_.ekran.girdi) co_return;
    if (auto* kisayol = std::get_if<girdi::Kisayol>(&g->girdi)) {
      for (auto& tus : kisayol_olaylari(kisayol->komut, false, b_.ayar.ctrl_komut)) b_.cift.enjektor->uygula(tus);
    } else if (auto yanit = b_.cift.enjektor->uygula(g->girdi)) {
      const Mesaj yanit_m = mesaj::GirdiYaniti{yanit->tur, yanit->deger};
      co_await yaz(yanit_m);
    }
  } else if (auto* pil = std::get_if<mesaj::Pil>(&m)) {
    auto r = durum_.pil(*pil);
    if (r.yeni_hiz) co_await hiz_degisti(*r.yeni_hiz);
    olay(olay::Pil{b_.acik, pil->yuzde, pil->sarj, r.tasarruf});
  } else if (auto* pano = std::get_if<mesaj::Pano>(&m)) {
    if (b_.ekran.pano) olay(olay::Pano{std::move(pano->oge)});
  }
  // Messages only the host sends are ignored.
}

awaitable<bool> Dongu::tik() {
  if (!tikler_->al_dene()) co_return false;
  auto t = durum_.tik(ortam_.saat->monoton());
  tikanik_->store(t.tikanik);
  if (t.yeni_hiz) co_await hiz_degisti(*t.yeni_hiz);
  olay(olay::Olcum{b_.acik, t.kbit, t.ucusta, b_.baglanti->rtt_ms(), t.kare_sn});
  co_return true;
}

awaitable<bool> Dongu::yayin() {
  auto h = yayin_->al_dene();
  if (!h) {
    // Falling behind loses what was missed; a closed broadcast is just a quiet source.
    co_return h.error().tur == ortak::YayinHatasi::Geride;
  }
  if (auto* pano = std::get_if<host_mesaji::Pano>(&*h)) {
    if (!b_.ekran.pano) co_return true;
    auto govde = mesaj_kodla(mesaj::Pano{std::move(pano->oge)});
    if (govde.size() > CERCEVE_SINIRI) {
      std::fprintf(stderr, "pano öğesi gönderilmedi: çerçeve çok büyük (%zu bayt)\n", govde.size());
      co_return true;
    }
    auto yazildi = co_await cerceve_govdesi_yaz(*b_.gonder, govde);
    if (!yazildi) bitir(ortak::hata("bağlantı koptu"));
  } else if (auto* dosya = std::get_if<host_mesaji::DosyaGonder>(&*h)) {
    if (dosya->acik == b_.acik)
      asio::co_spawn(ex_, dosyayi_yolla(dosya->yol, b_.baglanti, ortam_.olay_gonderici, b_.acik), asio::detached);
  }
  co_return true;
}

awaitable<bool> Dongu::akis() {
  auto a = akislar_->al_dene();
  if (!a) co_return false;
  if (!*a) {
    bitir(ortak::hata("bağlantı koptu", a->error().mesaj));
    co_return true;
  }
  // After the control stream, every stream the peer opens carries one file.
  asio::co_spawn(
      ex_, dosyayi_al(std::move(**a), ortam_.indirme_klasoru, ortam_.indirme_ozel, ortam_.olay_gonderici, b_.acik),
      asio::detached);
  co_return true;
}

bool Dongu::kapanis() {
  auto k = kapanis_->al_dene();
  if (!k) return false;
  bitir(ortak::hata("bağlantı koptu", k->neden));
  return true;
}

awaitable<void> Dongu::yaz(const Mesaj& m) {
  auto yazildi = co_await cerceve_yaz(*b_.gonder, m);
  if (!yazildi) bitir(ortak::hata("bağlantı koptu"));
}

}  // namespace

awaitable<void> kapanis_bekcisi(tasima::BaglantiPtr baglanti, ortak::Gonderici<tasima::KapanisBilgisi> kapanis) {
  auto bilgi = co_await baglanti->kapanis();
  kapanis.gonder_dene(std::move(bilgi));
}

awaitable<void> kare_gonder(KodluPaket paket, std::uint32_t sira, tasima::BaglantiPtr baglanti,
                            std::shared_ptr<std::atomic<std::size_t>> bekleyen_bayt) {
  struct Birak {
    std::atomic<std::size_t>& sayac;
    std::size_t n;
    ~Birak() { sayac.fetch_sub(n); }
  } birak{*bekleyen_bayt, paket.veri.size()};

  auto akis = co_await baglanti->tek_yonlu_ac();
  if (!akis) co_return;
  auto baslik = kare_basligi_kodla(KareBasligi{sira, paket.zaman_us, paket.anahtar, paket.ek});
  if (auto r = co_await cerceve_govdesi_yaz(**akis, baslik); !r) co_return;
  if (auto r = co_await (*akis)->yaz(paket.veri); !r) co_return;
  (void)co_await (*akis)->bitir();
}

awaitable<Sonuc<>> oturum_dongusu(const OturumOrtami& ortam, DonguBaslangici b) {
  Dongu d(ortam, std::move(b));
  co_return co_await d.calistir();
}

}  // namespace ekran
