// Session figures on loopback QUIC, the host and the tablet on runtimes of their own:
//   (a) video: the scripted source at 60 packets/s of 100 KB, latency from the capture time in the
//       header to the tablet holding the whole access unit, lost packets, the host's CPU;
//   (b) a file each way, MB/s, beside one plain QUIC stream of the same size on the same machine;
//   (c) soak: the run of (a) for longer with the tablet in a process of its own (this program started
//       again with --tablet), so that the resident memory after the first minute and at the end is
//       the host's alone;
//   (d) the run of (a) while a stranger attacks from another address (ekran/test/saldirgan.hpp):
//       the process's heap before and at its peak, the frame rate and latency before and during;
//   (e) half-open handshakes from many addresses (8 addresses × 8 attempts again every 9 s; 40
//       addresses as fast as the Retry allows), the strangers in a process of their own: how long a
//       known tablet takes to be admitted, attempt after attempt;
//   (f) a flood from 40 addresses, each with 8 connections whose streams fill what the window lets
//       them and which come back at once when closed, the strangers in a process of their own: the
//       host's resident memory before, at its peak and 10 s after the flood, and a known tablet
//       admitted during the flood with its frame rate during and after.
// Usage: oturum_bench [seconds for (a)=30] [MiB for (b)=1024] [seconds for (c)=0: skipped]
//                     [threads of the host's runtime=2] [seconds for (d)=0: skipped]
//                     [attempts per attack for (e)=0: skipped] [seconds of the flood for (f)=0: skipped]
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>

#include "ekran/cerceve.hpp"
#include "ekran/dosya_aktarimi.hpp"
#include "ekran/sunucu.hpp"
#include "ekran/taninan_deposu.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/tasima/test/yigin.hpp"
#include "ekran/test/sahte_kaynak.hpp"
#include "ekran/test/saldirgan.hpp"
#include "ekran/test/tablet.hpp"
#include "ortak/test/alt_surec.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace ekran;
using namespace std::chrono_literals;
using asio::awaitable;
using Saat = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double saniye(Saat::duration d) { return std::chrono::duration<double>(d).count(); }

// A runtime on threads of its own, whose CPU time can be read.
class Calisma {
 public:
  explicit Calisma(int n) : is_(asio::make_work_guard(io_)) {
    for (int i = 0; i < n; ++i) ipler_.emplace_back([this] { io_.run(); });
  }
  ~Calisma() {
    is_.reset();
    io_.stop();
    for (auto& t : ipler_) t.join();
  }
  asio::any_io_executor ex() { return io_.get_executor(); }
  double islemci_sn() {
    double s = 0;
    for (auto& t : ipler_) {
      clockid_t saat;
      timespec ts{};
      if (pthread_getcpuclockid(t.native_handle(), &saat) == 0 && clock_gettime(saat, &ts) == 0)
        s += static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
    return s;
  }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> is_;
  std::vector<std::thread> ipler_;
};

template <class T>
T bekle(asio::any_io_executor ex, awaitable<T> is) {
  return asio::co_spawn(ex, std::move(is), asio::use_future).get();
}

std::size_t rss_kb() {
  std::ifstream f("/proc/self/status");
  std::string satir;
  while (std::getline(f, satir))
    if (satir.rfind("VmRSS:", 0) == 0) return std::strtoul(satir.c_str() + 6, nullptr, 10);
  return 0;
}

// The host: a session server on UDP loopback with the scripted source.
int host_is_parcacigi = 2;

struct Host {
  Calisma calisma{host_is_parcacigi};
  ortak::test::GeciciKlasor gecici;
  fs::path klasor = gecici.yol();
  std::shared_ptr<test::SahteFabrika> fabrika;
  SunucuPtr sunucu;
  tasima::UcNoktaPtr uc;
  std::optional<ortak::Alici<OturumOlayi>> olaylar;

  explicit Host(const AcikAnahtar& tablet) {
    auto taninanlar = std::make_shared<ortak::Kilitli<TaninanDeposu>>(TaninanDeposu::yukle(klasor / "t.json"));
    taninanlar->ile([&](TaninanDeposu& d) { return d.ekle("Tablet", tablet); });
    auto [onay_g, onay_a] = ortak::kanal<OnayIstegi>(ONAY_KANALI_KAPASITESI);
    auto [olay_g, olay_a] = ortak::kanal<OturumOlayi>(std::nullopt);
    olaylar.emplace(std::move(olay_a));
    auto ortam = OturumOrtami::yeni("Ofis PC", std::make_shared<Kimlik>(kimlik_uret()), taninanlar, onay_g,
                                    std::move(olay_g), 60000, 600000000, 1, std::make_shared<std::atomic<bool>>(false));
    ortam.indirme_klasorunu_sec(klasor / "indirilenler");
    fabrika = std::make_shared<test::SahteFabrika>(test::SahteAyar{.kare_hizi = 60, .paket_boyu = 100000});
    sunucu = Sunucu::yeni(std::move(ortam), fabrika);
    uc = *tasima::test::test_sunucusu(calisma.ex());
    asio::co_spawn(calisma.ex(), baglanti_kabul(sunucu, uc, false), asio::detached);
  }
  ~Host() { uc->kapat(0, ""); }
};

struct Tablet {
  Calisma calisma{1};
  Kimlik kimlik;
  std::optional<tasima::test::TestEsi> esi;
  explicit Tablet(Kimlik k = kimlik_uret()) : kimlik(std::move(k)) {
    auto t = tasima::tasima_ayari();
    t->tek_yonlu_akis = std::uint64_t{1} << 40;  // one stream per frame, never returned by ngtcp2 0.12
    esi.emplace(*tasima::test::TestEsi::kur(calisma.ex(), {.tasima = t}));
  }
  ~Tablet() { esi->uc_nokta->kapat(0, ""); }
};

std::pair<double, double> yuzdelik(std::vector<double> v) {
  if (v.empty()) return {0, 0};
  std::sort(v.begin(), v.end());
  auto sec = [&](double p) { return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))]; };
  return {sec(0.50), sec(0.99)};
}

struct Video {
  double kabul_ms = 0;  // from the first packet to the acceptance
  std::vector<double> gecikme_ms;
  std::uint32_t en_yuksek = 0;
  std::uint32_t alinan = 0;
  double host_islemci = 0;  // share of one core
  std::size_t rss_basta_kb = 0, rss_sonda_kb = 0;
  // (d): from the attack's start on.
  std::size_t saldiri_gecikme_basi = 0;  // first latency sample during the attack
  std::uint32_t alinan_saldiri_once = 0;
  double saldiri_once_sn = 0, saldiri_sn = 0;
  std::size_t yigin_once = 0, yigin_en_cok = 0, rss_saldiri_sonu_kb = 0;
  std::size_t baglanan = 0, reddedilen = 0, akis = 0;
};

// The tablet's side of (a): reads every video stream, acknowledges every 100 ms, and ends with Ayril
// after `sure`. `tur` runs before each acknowledgement with the seconds since the session started
// and the figures so far (under their lock), and once more with `sure` when the time is up, before
// leaving.
using Tur = std::function<void(double, Video&)>;
Video tablet_oturumu(Tablet& tablet, asio::ip::udp::endpoint host, double sure, const Tur& tur = {}) {
  Video v;
  std::mutex kilit;
  auto is = [&]() -> awaitable<void> {
    const auto giris = Saat::now();
    auto b = co_await tablet.esi->baglan(host);
    if (!b) {
      std::fprintf(stderr, "tablet bağlanamadı: %s\n", b.error().mesaj.c_str());
      std::exit(1);
    }
    test::TestTableti t(*b, tablet.kimlik, "Tablet");
    co_await t.tanis();
    auto karar = co_await t.oku_tur<mesaj::Karar>();
    if (!karar || !karar->kabul) {
      std::fprintf(stderr, "tablet kabul edilmedi\n");
      std::exit(1);
    }
    v.kabul_ms = saniye(Saat::now() - giris) * 1000;
    auto ex = co_await asio::this_coro::executor;
    std::atomic<bool> bitti = false;
    auto okuyucu = [&]() -> awaitable<void> {
      while (!bitti) {
        auto k = co_await test::kare_al(*t.baglanti());
        if (!k) co_return;
        auto simdi = ortak::SistemSaati::ortak().unix_us();
        std::lock_guard l(kilit);
        v.gecikme_ms.push_back(static_cast<double>(simdi - k->baslik.zaman_us) / 1000.0);
        v.en_yuksek = std::max(v.en_yuksek, k->baslik.sira);
        ++v.alinan;
      }
    };
    asio::co_spawn(ex, okuyucu(), asio::detached);
    asio::steady_timer zamanlayici(ex);
    auto bas = Saat::now();
    while (saniye(Saat::now() - bas) < sure) {
      std::uint32_t en_yuksek;
      {
        std::lock_guard l(kilit);
        en_yuksek = v.en_yuksek;
      }
      const Mesaj alindi = mesaj::KareAlindi{en_yuksek};
      co_await t.gonder(alindi);
      if (tur) {
        std::lock_guard l(kilit);
        tur(saniye(Saat::now() - bas), v);
      }
      zamanlayici.expires_after(100ms);
      co_await zamanlayici.async_wait(asio::use_awaitable);
    }
    if (tur) {
      std::lock_guard l(kilit);
      tur(sure, v);
    }
    bitti = true;
    co_await t.ayril();
    co_await t.baglanti()->kapanis();
  };
  bekle(tablet.calisma.ex(), is());
  std::lock_guard l(kilit);
  return v;
}

// (a) with host and tablet in this process. With `saldiri`, (d): a stranger attacks from the first
// third of the run on.
Video video(double sure, std::optional<test::SaldiriAyari> saldiri = std::nullopt) {
  Tablet tablet;
  Host host(tablet.kimlik.acik());
  Calisma saldiri_calismasi{1};
  std::optional<test::Saldirgan> saldirgan;
  if (saldiri) saldirgan.emplace(*test::Saldirgan::kur(saldiri_calismasi.ex(), *saldiri));
  double islemci_bas = -1, islemci_son = 0, sure_son = 0;
  bool saldiri_bitti = false;
  auto v = tablet_oturumu(tablet, host.uc->yerel_adres(), sure, [&](double gecen, Video& f) {
    if (islemci_bas < 0) islemci_bas = host.calisma.islemci_sn();
    islemci_son = host.calisma.islemci_sn();
    sure_son = gecen;
    if (!saldirgan || saldiri_bitti) return;
    if (f.saldiri_once_sn == 0 && gecen >= sure / 3) {
      f.saldiri_once_sn = gecen;
      f.alinan_saldiri_once = f.alinan;
      f.saldiri_gecikme_basi = f.gecikme_ms.size();
      f.yigin_once = f.yigin_en_cok = tasima::test::yigin_bayt();
      saldirgan->baslat(host.uc->yerel_adres());
    } else if (f.saldiri_once_sn > 0) {
      f.yigin_en_cok = std::max(f.yigin_en_cok, tasima::test::yigin_bayt());
    }
    if (gecen >= sure) {
      saldiri_bitti = true;
      f.saldiri_sn = gecen - f.saldiri_once_sn;
      f.rss_saldiri_sonu_kb = rss_kb();
      f.baglanan = saldirgan->durum().baglanan;
      f.reddedilen = saldirgan->durum().reddedilen;
      f.akis = saldirgan->durum().akis;
      saldirgan->kapat();
    }
  });
  v.host_islemci = sure_son > 0 ? (islemci_son - islemci_bas) / sure_son : 0;
  return v;
}

// The tablet's process of (c): "basladi" once streaming, "dakika" after `rss_olcum` seconds,
// "bitiyor" when the time is up (the session still runs), then "sonuc <received> <highest> <p50>
// <p99> <own RSS in KB>" after leaving.
int tablet_sureci(const std::string& host_portu, const std::string& kimlik_yolu, double sure, double rss_olcum) {
  auto kimlik = kimlik_yukle(fs::path(kimlik_yolu));
  if (!kimlik) return 1;
  Tablet tablet(std::move(*kimlik));
  const asio::ip::udp::endpoint host{asio::ip::address_v4::loopback(),
                                     static_cast<std::uint16_t>(std::strtoul(host_portu.c_str(), nullptr, 10))};
  bool basladi = false, dakika = false, bitiyor = false;
  auto bildir = [](bool& yazildi, const char* satir) {
    if (yazildi) return;
    yazildi = true;
    std::printf("%s\n", satir);
    std::fflush(stdout);
  };
  auto v = tablet_oturumu(tablet, host, sure, [&](double gecen, Video&) {
    bildir(basladi, "basladi");
    if (gecen >= rss_olcum) bildir(dakika, "dakika");
    if (gecen >= sure) bildir(bitiyor, "bitiyor");
  });
  auto [p50, p99] = yuzdelik(v.gecikme_ms);
  std::printf("sonuc %u %u %.3f %.3f %zu\n", v.alinan, v.en_yuksek, p50, p99, rss_kb());
  return 0;
}

// (c): the host here, the tablet in its own process; the resident memory measured is the host's.
Video uzun_kosu(double sure, double rss_olcum) {
  ortak::test::GeciciKlasor klasor;
  auto kimlik = kimlik_yukle(klasor.yol() / "kimlik.hex");  // the tablet loads the same file
  if (!kimlik) {
    std::fprintf(stderr, "tablet kimliği yazılamadı: %s\n", kimlik.error().mesaj.c_str());
    std::exit(1);
  }
  Host host(kimlik->acik());
  auto tablet = ortak::test::AltSurec::baslat(
      "/proc/self/exe",
      {"--tablet", std::to_string(host.uc->yerel_adres().port()), (klasor.yol() / "kimlik.hex").string(),
       std::to_string(sure), std::to_string(rss_olcum)},
      ortak::test::AltSurec::Cikti::Oku);
  if (!tablet) {
    std::fprintf(stderr, "%s\n", tablet.error().mesaj.c_str());
    std::exit(1);
  }
  Video v;
  double islemci_bas = 0;
  auto bas = Saat::now();
  while (auto satir = tablet->satir_oku()) {
    if (*satir == "basladi") {
      islemci_bas = host.calisma.islemci_sn();
      bas = Saat::now();
    } else if (*satir == "dakika") {
      v.rss_basta_kb = rss_kb();
    } else if (*satir == "bitiyor") {
      v.rss_sonda_kb = rss_kb();
      v.host_islemci = (host.calisma.islemci_sn() - islemci_bas) / saniye(Saat::now() - bas);
    } else if (satir->rfind("sonuc ", 0) == 0) {
      std::istringstream in(satir->substr(6));
      double p50 = 0, p99 = 0;
      std::size_t tablet_rss = 0;
      in >> v.alinan >> v.en_yuksek >> p50 >> p99 >> tablet_rss;
      std::printf("    tablet süreci: gecikme p50 %.3f ms, p99 %.3f ms; RSS %zu KB\n", p50, p99, tablet_rss);
    }
  }
  tablet->bekle();
  return v;
}

// Reads a stream to its end without keeping it, then answers 0x01 as a file receiver does.
awaitable<void> sonuna_kadar_al_ve_yanitla(tasima::CiftYonluAkis& a) {
  std::vector<std::uint8_t> tampon(DOSYA_PARCASI);
  for (;;) {
    auto n = co_await a.al->oku(tampon);
    if (!n || *n == 0) break;
  }
  const std::array<std::uint8_t, 1> bir{1};
  co_await a.gonder->yaz(bir);
  co_await a.gonder->bitir();
}

// (b) The reference: one plain stream of `boy` bytes between the same two kinds of endpoint.
double duz_akis_mb_s(std::size_t boy) {
  Tablet tablet;
  Calisma host{host_is_parcacigi};
  auto uc = *tasima::test::test_sunucusu(host.ex());
  auto is = [&]() -> awaitable<double> {
    auto b = co_await tablet.esi->baglan(uc->yerel_adres());
    auto ex = co_await asio::this_coro::executor;
    std::vector<std::uint8_t> parca(DOSYA_PARCASI, 0x5a);
    auto bas = Saat::now();
    auto yazan = [&]() -> awaitable<void> {
      auto a = co_await (*b)->cift_yonlu_ac();
      for (std::size_t i = 0; i < boy; i += parca.size()) co_await a->gonder->yaz(parca);
      co_await a->gonder->bitir();
      std::array<std::uint8_t, 1> x{};
      co_await a->al->tam_oku(x);
    };
    auto okuyan = [&]() -> awaitable<void> {
      auto k = co_await uc->kabul();
      auto a = co_await k->cift_yonlu_kabul();
      co_await sonuna_kadar_al_ve_yanitla(*a);
    };
    asio::co_spawn(host.ex(), okuyan(), asio::detached);
    co_await yazan();
    double mb_s = static_cast<double>(boy) / saniye(Saat::now() - bas) / 1e6;
    (*b)->kapat(0, "");
    co_return mb_s;
  };
  auto sonuc = bekle(tablet.calisma.ex(), is());
  uc->kapat(0, "");
  return sonuc;
}

// (b) Tablet to host (written to disk) and host to tablet (read from disk), MB/s.
std::pair<double, double> dosya_mb_s(std::size_t boy) {
  Tablet tablet;
  Host host(tablet.kimlik.acik());
  auto kaynak = host.klasor / "giden.bin";
  {
    std::ofstream f(kaynak, std::ios::binary);
    std::vector<char> parca(DOSYA_PARCASI, 'd');
    for (std::size_t i = 0; i < boy; i += parca.size()) f.write(parca.data(), parca.size());
  }
  auto is = [&]() -> awaitable<std::pair<double, double>> {
    auto b = co_await tablet.esi->baglan(host.uc->yerel_adres());
    test::TestTableti t(*b, tablet.kimlik, "Tablet");
    co_await t.tanis();
    co_await t.oku_tur<mesaj::Karar>();
    // The tablet streams from memory; the host writes to disk.
    auto bas = Saat::now();
    auto yazan = [&]() -> awaitable<void> {
      auto a = co_await t.baglanti()->cift_yonlu_ac();
      auto baslik = dosya_basligi_kodla(DosyaBasligi{"gelen.bin", boy});
      co_await cerceve_govdesi_yaz(*a->gonder, baslik);
      std::vector<std::uint8_t> parca(DOSYA_PARCASI, 'g');
      for (std::size_t i = 0; i < boy; i += parca.size()) co_await a->gonder->yaz(parca);
      co_await a->gonder->bitir();
      std::array<std::uint8_t, 1> x{};
      co_await a->al->tam_oku(x);
    };
    co_await yazan();
    double gelen = static_cast<double>(boy) / saniye(Saat::now() - bas) / 1e6;
    // The host reads from disk; the tablet takes it into memory without keeping it.
    while (host.sunucu->ortam.yayin.alici_sayisi() == 0) {
      asio::steady_timer z(co_await asio::this_coro::executor, 1ms);
      co_await z.async_wait(asio::use_awaitable);
    }
    bas = Saat::now();
    host.sunucu->ortam.yayin.gonder(host_mesaji::DosyaGonder{kaynak, tablet.kimlik.acik()});
    auto okuyan = [&]() -> awaitable<void> {
      auto a = co_await t.baglanti()->cift_yonlu_kabul();
      co_await cerceve_govdesi_oku(*a->al);
      co_await sonuna_kadar_al_ve_yanitla(*a);
    };
    co_await okuyan();
    for (;;) {  // the host's sender is done once it reports
      auto o = co_await host.olaylar->al(60s);
      if (!o || std::holds_alternative<olay::DosyaGitti>(*o)) break;
    }
    double giden = static_cast<double>(boy) / saniye(Saat::now() - bas) / 1e6;
    co_await t.ayril();
    co_await t.baglanti()->kapanis();
    co_return std::pair{gelen, giden};
  };
  return bekle(tablet.calisma.ex(), is());
}

// The machine's load, to read the figures of (e) and (f) by.
void yuku_yaz() {
  std::ifstream f("/proc/loadavg");
  std::string yuk;
  std::getline(f, yuk);
  std::printf("    makine: %ld çekirdek, yük (1/5/15 dk) %s\n", sysconf(_SC_NPROCESSORS_ONLN), yuk.c_str());
}

// (e), (f): the strangers of one kind for `sure` seconds, in this program started again with
// --saldirgan: "yarim8", "yarim40" or "bellek40". Prints "basladi", then every second
// "durum <connected> <refused> <attempts> <answers>", and "bitti" with the same figures at the end.
int saldirgan_sureci(const std::string& host_portu, const std::string& tur, double sure) {
  std::size_t adres = 0;
  test::SaldiriAyari ayar;
  if (tur == "yarim8") {
    adres = 8;
    ayar = {.baglanti = 8, .yarim_acik = true, .yenileme = 9s};
  } else if (tur == "yarim40") {
    adres = 40;
    ayar = {.baglanti = 4, .yarim_acik = true};
  } else if (tur == "bellek40") {
    adres = 40;
    ayar = {.baglanti = 8, .tek_yonlu = 0, .cift_yonlu = 4, .yeniden = true};
  } else {
    return 2;
  }
  Calisma calisma{2};
  const asio::ip::udp::endpoint host{asio::ip::address_v4::loopback(),
                                     static_cast<std::uint16_t>(std::strtoul(host_portu.c_str(), nullptr, 10))};
  std::vector<test::Saldirgan> saldirganlar;
  for (std::size_t i = 0; i < adres; ++i) {
    auto a = ayar;
    a.adres = asio::ip::make_address_v4(static_cast<std::uint32_t>((127u << 24) | (10 + i)));
    auto s = test::Saldirgan::kur(calisma.ex(), a);
    if (!s) {
      std::fprintf(stderr, "saldırgan kurulamadı: %s\n", s.error().mesaj.c_str());
      return 1;
    }
    saldirganlar.push_back(std::move(*s));
  }
  for (auto& s : saldirganlar) s.baslat(host);
  auto yaz = [&](const char* ne) {
    std::size_t baglanan = 0, reddedilen = 0, deneme = 0, yanit = 0;
    for (auto& s : saldirganlar) {
      baglanan += s.durum().baglanan;
      reddedilen += s.durum().reddedilen;
      deneme += s.durum().deneme;
      yanit += s.durum().yanit;
    }
    std::printf("%s %zu %zu %zu %zu\n", ne, baglanan, reddedilen, deneme, yanit);
    std::fflush(stdout);
  };
  std::printf("basladi\n");
  std::fflush(stdout);
  const auto bas = Saat::now();
  while (saniye(Saat::now() - bas) < sure) {
    std::this_thread::sleep_for(std::chrono::milliseconds(
        static_cast<long>(std::min(1000.0, (sure - saniye(Saat::now() - bas)) * 1000) + 1)));
    yaz("durum");
  }
  for (auto& s : saldirganlar) s.kapat();
  yaz("bitti");
  std::this_thread::sleep_for(200ms);  // the closes go out
  return 0;
}

// The strangers' process and what it says, read on a thread of its own.
class Saldiri {
 public:
  Saldiri(std::uint16_t port, const char* tur, double sure) {
    auto s = ortak::test::AltSurec::baslat("/proc/self/exe",
                                           {"--saldirgan", std::to_string(port), tur, std::to_string(sure)},
                                           ortak::test::AltSurec::Cikti::Oku);
    if (!s) {
      std::fprintf(stderr, "%s\n", s.error().mesaj.c_str());
      std::exit(1);
    }
    surec_.emplace(std::move(*s));
    okuyucu_ = std::thread([this] {
      while (auto satir = surec_->satir_oku()) {
        std::lock_guard l(kilit_);
        if (*satir == "basladi") basladi_ = true;
        if (satir->rfind("durum ", 0) == 0 || satir->rfind("bitti ", 0) == 0) {
          son_ = satir->substr(satir->find(' ') + 1);
          if (satir->rfind("bitti ", 0) == 0) bitis_ = Saat::now();
        }
        degisti_.notify_all();
      }
      std::lock_guard l(kilit_);
      if (!bitis_) bitis_ = Saat::now();
      degisti_.notify_all();
    });
    std::unique_lock l(kilit_);
    degisti_.wait(l, [this] { return basladi_ || bitis_; });
  }
  ~Saldiri() {
    surec_->bitir();
    okuyucu_.join();
  }
  // When the strangers stopped, once they have.
  std::optional<Saat::time_point> bitis() {
    std::lock_guard l(kilit_);
    return bitis_;
  }
  void bitmesini_bekle() {
    std::unique_lock l(kilit_);
    degisti_.wait(l, [this] { return bitis_.has_value(); });
  }
  // "<connected> <refused> <attempts> <answers>" as last reported.
  std::string durum() {
    std::lock_guard l(kilit_);
    return son_;
  }

 private:
  std::optional<ortak::test::AltSurec> surec_;
  std::thread okuyucu_;
  std::mutex kilit_;
  std::condition_variable degisti_;
  bool basladi_ = false;
  std::optional<Saat::time_point> bitis_;
  std::string son_;
};

// One known tablet's admission, in ms; none when it was refused. It leaves at once, and this waits
// until the host has let its place go.
std::optional<double> kabul_dene(Tablet& tablet, Host& host) {
  auto is = [&]() -> awaitable<std::optional<double>> {
    const auto bas = Saat::now();
    auto b = co_await tablet.esi->baglan(host.uc->yerel_adres());
    if (!b) co_return std::nullopt;
    test::TestTableti t(*b, tablet.kimlik, "Tablet");
    auto m = co_await t.tanis();
    if (!m) co_return std::nullopt;
    auto karar = co_await t.oku_tur<mesaj::Karar>();
    if (!karar || !karar->kabul) {
      (*b)->kapat(0, "");
      co_return std::nullopt;
    }
    const double ms = saniye(Saat::now() - bas) * 1000;
    co_await t.ayril();
    co_await t.baglanti()->kapanis();
    co_return ms;
  };
  auto sonuc = bekle(tablet.calisma.ex(), is());
  if (!sonuc) return sonuc;
  auto koptu = [&]() -> awaitable<void> {
    for (;;) {
      auto o = co_await host.olaylar->al(10s);
      if (!o) co_return;
      if (auto* k = std::get_if<olay::Koptu>(&*o); k && k->acik == tablet.kimlik.acik()) co_return;
    }
  };
  bekle(host.calisma.ex(), koptu());
  return sonuc;
}

// (e) One kind of half-open attack: `deneme` admissions of a known tablet, 300 ms apart, from 3 s
// into the attack on.
void yarim_acik_saldirisi(const char* tur, const char* ad, int deneme) {
  Tablet tablet;
  Host host(tablet.kimlik.acik());
  Saldiri saldiri(host.uc->yerel_adres().port(), tur, 3 + deneme * 2.0 + 30);
  std::this_thread::sleep_for(3s);
  std::vector<double> sureler;
  int reddedilen = 0;
  for (int i = 0; i < deneme; ++i) {
    auto ms = kabul_dene(tablet, host);
    if (ms) {
      sureler.push_back(*ms);
    } else {
      ++reddedilen;
    }
    std::this_thread::sleep_for(300ms);
  }
  const auto durum = saldiri.durum();
  std::sort(sureler.begin(), sureler.end());
  const auto ikide = std::count_if(sureler.begin(), sureler.end(), [](double ms) { return ms <= 2000; });
  std::printf("    %s: %d deneme, 2 s içinde kabul %ld, kabul edilmeyen %d\n", ad, deneme, static_cast<long>(ikide),
              reddedilen);
  if (!sureler.empty()) {
    std::printf("      kabul süresi en az %.1f ms, ortanca %.1f ms, %%90 %.1f ms, en çok %.1f ms\n", sureler.front(),
                sureler[sureler.size() / 2], sureler[std::min(sureler.size() - 1, sureler.size() * 9 / 10)],
                sureler.back());
  }
  std::printf("      saldırgan (bağlanan reddedilen deneme yanıt): %s\n", durum.c_str());
  yuku_yaz();
}

// (f) The flood of `sure` seconds; the tablet comes 2 s into it and stays until 10 s after it.
void bellek_saldirisi(double sure) {
  Tablet tablet;
  Host host(tablet.kimlik.acik());
  // What a session leaves behind counts before the attack too.
  tablet_oturumu(tablet, host.uc->yerel_adres(), 3);
  std::this_thread::sleep_for(1s);
  const auto once_kb = rss_kb();

  std::atomic<std::size_t> en_cok_kb = once_kb;
  std::atomic<bool> olcum_bitti = false;
  std::thread olcer([&] {
    while (!olcum_bitti) {
      en_cok_kb = std::max<std::size_t>(en_cok_kb, rss_kb());
      std::this_thread::sleep_for(100ms);
    }
  });
  Saldiri saldiri(host.uc->yerel_adres().port(), "bellek40", sure);
  std::this_thread::sleep_for(2s);

  std::size_t sonra_kb = 0;
  double bitis_sn = 0;  // into the tablet's session
  std::uint32_t bitiste_alinan = 0;
  std::size_t bitiste_gecikme = 0;
  std::string saldirgan;
  auto v = tablet_oturumu(tablet, host.uc->yerel_adres(), sure - 2 + 10.5, [&](double gecen, Video& f) {
    auto bitis = saldiri.bitis();
    if (!bitis) return;
    if (bitis_sn == 0) {
      bitis_sn = std::max(gecen, 0.1);
      bitiste_alinan = f.alinan;
      bitiste_gecikme = f.gecikme_ms.size();
      saldirgan = saldiri.durum();
    } else if (sonra_kb == 0 && saniye(Saat::now() - *bitis) >= 10) {
      sonra_kb = rss_kb();
    }
  });
  olcum_bitti = true;
  olcer.join();
  const auto mb = [](std::size_t kb) { return static_cast<double>(kb) / 1024; };
  std::printf("(f) 40 adresten bellek saldırısı, %.0f s: adres başına 8 bağlantı, her birinde 3 akış x 1.25 MB, kapanan hemen yeniden\n",
              sure);
  std::printf("    RSS: saldırı öncesi %.1f MB, saldırıda en çok %.1f MB, saldırı bittikten 10 s sonra %.1f MB (%+.1f MB)\n",
              mb(once_kb), mb(en_cok_kb), mb(sonra_kb), mb(sonra_kb) - mb(once_kb));
  std::printf("    tablet: saldırının 2. saniyesinde kabul %.1f ms; kare hızı saldırıda %.1f/s, sonra %.1f/s; alınan %u, kayıp %u\n",
              v.kabul_ms, bitis_sn > 0 ? bitiste_alinan / bitis_sn : 0.0,
              bitis_sn > 0 ? (v.alinan - bitiste_alinan) / (sure - 2 + 10.5 - bitis_sn) : 0.0, v.alinan,
              v.en_yuksek - v.alinan);
  auto [sal50, sal99] = yuzdelik({v.gecikme_ms.begin(), v.gecikme_ms.begin() + bitiste_gecikme});
  auto [son50, son99] = yuzdelik({v.gecikme_ms.begin() + bitiste_gecikme, v.gecikme_ms.end()});
  std::printf("    gecikme p50/p99 saldırıda %.2f/%.2f ms, sonra %.2f/%.2f ms\n", sal50, sal99, son50, son99);
  std::printf("    saldırgan (bağlanan reddedilen deneme yanıt): %s\n", saldirgan.c_str());
  yuku_yaz();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--tablet")
    return tablet_sureci(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
  if (argc == 5 && std::string(argv[1]) == "--saldirgan") return saldirgan_sureci(argv[2], argv[3], std::atof(argv[4]));
  double video_sn = argc > 1 ? std::atof(argv[1]) : 30;
  std::size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
  double soak_sn = argc > 3 ? std::atof(argv[3]) : 0;
  if (argc > 4) host_is_parcacigi = std::max(1, std::atoi(argv[4]));
  double saldiri_sn = argc > 5 ? std::atof(argv[5]) : 0;
  int kabul_denemesi = argc > 6 ? std::atoi(argv[6]) : 0;
  double tasma_sn = argc > 7 ? std::atof(argv[7]) : 0;

  auto v = video(video_sn);
  auto [p50, p99] = yuzdelik(v.gecikme_ms);
  std::printf("(a) video: 60 paket/s x 100 KB, %.0f s\n", video_sn);
  std::printf("    gecikme (zaman_us → tablette tam paket)  p50 %6.3f ms  p99 %6.3f ms (hedef p99 < 5 ms)\n", p50, p99);
  std::printf("    alınan %u, en yüksek sıra %u, kayıp %u\n", v.alinan, v.en_yuksek, v.en_yuksek - v.alinan);
  std::printf("    bilgisayar tarafı işlemci: bir çekirdeğin %%%.1f'i\n\n", v.host_islemci * 100);

  if (mib > 0) {
    double duz = duz_akis_mb_s(mib << 20);
    auto [gelen, giden] = dosya_mb_s(mib << 20);
    std::printf("(b) %zu MiB dosya\n", mib);
    std::printf("    düz QUIC akışı            %8.1f MB/s\n", duz);
    std::printf("    tabletten (diske yazılır) %8.1f MB/s  oran %.2f (hedef >= 0.8)\n", gelen, gelen / duz);
    std::printf("    tablete (diskten okunur)  %8.1f MB/s  oran %.2f (hedef >= 0.8)\n\n", giden, giden / duz);
  }

  if (soak_sn > 0) {
    std::printf("(c) uzun koşu, %.0f s, tablet ayrı süreçte\n", soak_sn);
    auto s = uzun_kosu(soak_sn, 60.0);
    std::printf("    bilgisayar tarafının RSS'i ilk dakikadan sonra %zu KB, sonda %zu KB, fark %+ld KB (hedef < 5 MB)\n",
                s.rss_basta_kb, s.rss_sonda_kb, static_cast<long>(s.rss_sonda_kb) - static_cast<long>(s.rss_basta_kb));
    std::printf("    alınan %u, kayıp %u; bilgisayar tarafı işlemci: bir çekirdeğin %%%.1f'i\n", s.alinan,
                s.en_yuksek - s.alinan, s.host_islemci * 100);
  }

  if (saldiri_sn > 0) {
    // The attack of one address: as many connections and streams as QUIC would let it open.
    const test::SaldiriAyari ayar{.baglanti = 16, .tek_yonlu = 100, .cift_yonlu = 100};
    auto s = video(saldiri_sn, ayar);
    auto [once50, once99] = yuzdelik({s.gecikme_ms.begin(), s.gecikme_ms.begin() + s.saldiri_gecikme_basi});
    auto [sal50, sal99] = yuzdelik({s.gecikme_ms.begin() + s.saldiri_gecikme_basi, s.gecikme_ms.end()});
    const auto mib = [](std::size_t b) { return static_cast<double>(b) / (1 << 20); };
    std::printf("(d) saldırı altında video, %.0f s (saldırı %.1f s'de başlar): bir adresten %zu bağlantı denemesi,\n"
                "    her birinde %zu tek yönlü + %zu çift yönlü akış x %zu bayt\n",
                saldiri_sn, s.saldiri_once_sn, ayar.baglanti, ayar.tek_yonlu, ayar.cift_yonlu, ayar.akis_boyu);
    std::printf("    kabul edilen bağlantı %zu, reddedilen %zu, açılabilen akış %zu\n", s.baglanan, s.reddedilen, s.akis);
    std::printf("    yığın (süreç): saldırı öncesi %.1f MiB, saldırıda en çok %.1f MiB (%+.1f MiB); RSS sonda %zu KB\n",
                mib(s.yigin_once), mib(s.yigin_en_cok), mib(s.yigin_en_cok) - mib(s.yigin_once), s.rss_saldiri_sonu_kb);
    std::printf("    kare hızı: saldırı öncesi %.1f/s, saldırıda %.1f/s; gecikme p50/p99 öncesi %.2f/%.2f ms, saldırıda %.2f/%.2f ms\n",
                (s.alinan_saldiri_once) / s.saldiri_once_sn, (s.alinan - s.alinan_saldiri_once) / s.saldiri_sn, once50,
                once99, sal50, sal99);
    std::printf("    alınan %u, kayıp %u\n", s.alinan, s.en_yuksek - s.alinan);
  }

  if (kabul_denemesi > 0) {
    std::printf("(e) yarı açık el sıkışmalar altında tanınan tabletin kabulü (bağlan → Karar)\n");
    yarim_acik_saldirisi("yarim8", "8 adresten 8'er, 9 s'de bir yeniden", kabul_denemesi);
    yarim_acik_saldirisi("yarim40", "40 adresten Retry'ın izin verdiği hızda", kabul_denemesi);
  }
  if (tasma_sn > 0) bellek_saldirisi(tasma_sn);
  return 0;
}
