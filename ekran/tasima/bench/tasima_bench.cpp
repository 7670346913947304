// Transport figures on loopback, each beside a raw UDP loop of the same datagram size measured in
// the same run, batched as our socket batches (segmentation offload on send, recvmmsg with as many
// slots as the endpoint uses):
//   (a) one stream of 256 MiB, MB/s, everything on one thread (one core); a second reference is
//       ngtcp2's own example server and client (Debian's ngtcp2-server and ngtcp2-client) fetching
//       the same amount over HTTP/3 on loopback, with its default congestion control and with BBR
//       (ours); left out when they are not installed;
//   (b) video-like load: 60 unidirectional streams per second of 100 KB each, delivery latency;
//   (c) heap per idle connection, each accepted as the session accepts its peer.
// Usage: tasima_bench [MiB for (a)] [frames for (b)] [connections for (c)]
// Pin it with taskset to compare on equal CPU: the example pair then shares the same CPUs.
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "ekran/tasima/test/bosta_baglantilar.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/tasima/tls.hpp"
#include "ekran/tasima/udp_soketi.hpp"
#include "ortak/test/alt_surec.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/acici.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;
using Saat = std::chrono::steady_clock;

namespace {

double saniye(Saat::duration d) { return std::chrono::duration<double>(d).count(); }
std::uint64_t simdi_ns() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Saat::now().time_since_epoch()).count());
}

// Two connected UDP sockets on 127.0.0.1, used the way our socket is used: one send hands the kernel
// a batch of datagrams (UDP_SEGMENT), one receive takes up to `yer` datagrams (recvmmsg).
struct HamCift {
  int a = -1, b = -1;
  std::size_t datagram, parca, yer;
  std::vector<std::uint8_t> giden, gelen;
  std::vector<mmsghdr> mesajlar;
  std::vector<iovec> iov;

  HamCift(std::size_t datagram_, std::size_t parca_, std::size_t yer_)
      : datagram(datagram_), parca(parca_), yer(yer_), giden(datagram_ * parca_, 0x5a), gelen(yer_ * 2048),
        mesajlar(yer_), iov(yer_) {
    a = socket(AF_INET, SOCK_DGRAM, 0);
    b = socket(AF_INET, SOCK_DGRAM, 0);
    int boy = 4 << 20;
    setsockopt(a, SOL_SOCKET, SO_SNDBUF, &boy, sizeof boy);
    setsockopt(b, SOL_SOCKET, SO_RCVBUF, &boy, sizeof boy);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(b, reinterpret_cast<sockaddr*>(&adres), sizeof adres);
    socklen_t n = sizeof adres;
    getsockname(b, reinterpret_cast<sockaddr*>(&adres), &n);
    connect(a, reinterpret_cast<sockaddr*>(&adres), sizeof adres);
    for (std::size_t i = 0; i < yer; ++i) {
      iov[i] = iovec{gelen.data() + i * 2048, 2048};
      mesajlar[i].msg_hdr = msghdr{};
      mesajlar[i].msg_hdr.msg_iov = &iov[i];
      mesajlar[i].msg_hdr.msg_iovlen = 1;
    }
  }
  ~HamCift() {
    close(a);
    close(b);
  }
  // `adet` datagrams, `parca` to a send.
  void gonder(std::size_t adet) {
    for (std::size_t i = 0; i < adet; i += parca) {
      const std::size_t n = std::min(parca, adet - i);
      iovec v{giden.data(), n * datagram};
      alignas(cmsghdr) char kontrol[CMSG_SPACE(sizeof(std::uint16_t))] = {};
      msghdr m{};
      m.msg_iov = &v;
      m.msg_iovlen = 1;
      if (n > 1) {
        m.msg_control = kontrol;
        m.msg_controllen = sizeof kontrol;
        auto* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_UDP;
        c->cmsg_type = UDP_SEGMENT;
        c->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
        const auto boy = static_cast<std::uint16_t>(datagram);
        std::memcpy(CMSG_DATA(c), &boy, sizeof boy);
      }
      sendmsg(a, &m, 0);
    }
  }
  // The bytes of `adet` datagrams, taken in batches.
  std::size_t al(std::size_t adet) {
    std::size_t bayt = 0;
    for (std::size_t alinan = 0; alinan < adet;) {
      const int n = recvmmsg(b, mesajlar.data(), static_cast<unsigned>(std::min(yer, adet - alinan)), MSG_WAITFORONE,
                             nullptr);
      if (n <= 0) break;
      for (int i = 0; i < n; ++i) bayt += mesajlar[static_cast<std::size_t>(i)].msg_len;
      alinan += static_cast<std::size_t>(n);
    }
    return bayt;
  }
};

// How our socket batches: datagrams per send as the socket reports it, and the endpoint's receive
// slots (about 64 KiB of datagrams per wake-up, never fewer than four).
struct Toplu {
  std::size_t parca = 1, yer = 4;
};

Toplu toplu() {
  asio::io_context ctx;
  auto s = udp_soketi_ac(ctx.get_executor(), {asio::ip::address_v4::loopback(), 0});
  if (!s) return {};
  return {std::max<std::size_t>(1, (*s)->en_cok_parca()), std::max<std::size_t>(4, 65536 / (*s)->en_buyuk_yuk())};
}

double ham_akis_mb_s(std::size_t datagram, std::size_t toplam, Toplu t) {
  HamCift h(datagram, t.parca, t.yer);
  auto bas = Saat::now();
  std::size_t alinan = 0;
  for (std::size_t g = 0; g < toplam; g += datagram * t.parca) {
    h.gonder(t.parca);
    alinan += h.al(t.parca);
  }
  return static_cast<double>(alinan) / saniye(Saat::now() - bas) / 1e6;
}

struct Yuzdelik {
  double p50 = 0, p99 = 0;
};

Yuzdelik yuzdelik(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  auto sec = [&](double p) { return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))]; };
  return {sec(0.50), sec(0.99)};
}

// A frame's worth of datagrams every 1/60 s, sent and received on one thread in batches.
Yuzdelik ham_video_ms(std::size_t datagram, std::size_t kare_boyu, int kare, Toplu t) {
  HamCift h(datagram, t.parca, t.yer);
  std::vector<double> gecikme;
  auto siradaki = Saat::now();
  for (int i = 0; i < kare; ++i) {
    siradaki += std::chrono::microseconds(16667);
    auto bas = Saat::now();
    const std::size_t n = (kare_boyu + datagram - 1) / datagram;
    h.gonder(n);
    h.al(n);
    gecikme.push_back(saniye(Saat::now() - bas) * 1000);
    std::this_thread::sleep_until(siradaki);
  }
  return yuzdelik(gecikme);
}

// A UDP port that is free now (given back at once; the example server binds it next).
std::uint16_t serbest_port() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in adres{};
  adres.sin_family = AF_INET;
  adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&adres), sizeof adres);
  socklen_t n = sizeof adres;
  getsockname(s, reinterpret_cast<sockaddr*>(&adres), &n);
  close(s);
  return ntohs(adres.sin_port);
}

// The example server lives in sbin, which a user's PATH may lack.
std::optional<std::string> ornek_program(const char* ad) {
  if (auto y = sistem::program_yolu(ad)) return y;
  const std::string y = std::string("/usr/sbin/") + ad;
  if (access(y.c_str(), X_OK) == 0) return y;
  return std::nullopt;
}

// ngtcp2's example client fetching `toplam` bytes from its example server over HTTP/3 with the
// congestion control `cc` at both ends, MB/s from the client's start to its exit; none when the
// programs are not installed or the fetch fails.
std::optional<double> ngtcp2_ornegi_mb_s(std::size_t toplam, const std::string& cc) {
  const auto sunucu = ornek_program("gtlsserver"), istemci = ornek_program("gtlsclient");
  if (!sunucu || !istemci) return std::nullopt;
  ortak::test::GeciciKlasor klasor;
  const auto simdi = std::chrono::system_clock::now();
  auto sertifika = sertifika_uret("ombry", simdi - std::chrono::hours(1), simdi + std::chrono::hours(24));
  if (!sertifika) return std::nullopt;
  const auto anahtar = klasor.yol() / "anahtar.pem", sertifika_yolu = klasor.yol() / "sertifika.pem";
  const auto belgeler = klasor.yol() / "belgeler";
  std::ofstream(anahtar) << sertifika->anahtar;
  std::ofstream(sertifika_yolu) << sertifika->sertifika;
  std::filesystem::create_directory(belgeler);
  std::ofstream(belgeler / "veri").close();
  std::filesystem::resize_file(belgeler / "veri", toplam);  // zeros, without writing them
  const std::string port = std::to_string(serbest_port());
  auto s = ortak::test::AltSurec::baslat(
      *sunucu, {"-q", "-d", belgeler.string(), "--cc=" + cc, "127.0.0.1", port, anahtar.string(), sertifika_yolu.string()},
      ortak::test::AltSurec::Cikti::Sessiz);
  if (!s) return std::nullopt;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server binds its port
  const auto bas = Saat::now();
  auto i = ortak::test::AltSurec::baslat(*istemci,
                                         {"-q", "--no-quic-dump", "--no-http-dump", "--exit-on-all-streams-close",
                                          "--cc=" + cc, "127.0.0.1", port, "https://127.0.0.1:" + port + "/veri"},
                                         ortak::test::AltSurec::Cikti::Sessiz);
  if (!i) return std::nullopt;
  const int durum = i->bekle();
  const double sure = saniye(Saat::now() - bas);
  s->bitir();
  if (!WIFEXITED(durum) || WEXITSTATUS(durum) != 0) return std::nullopt;
  return static_cast<double>(toplam) / sure / 1e6;
}

// Coroutine lambdas below live in named variables that outlive their coroutines: a lambda's
// captures are in the lambda object, not in the coroutine frame.

// A client and a server endpoint on one io_context and one connection between them.
struct QuicCift {
  asio::io_context ctx{1};
  UcNoktaPtr sunucu;
  std::optional<TestEsi> esi;
  std::shared_ptr<BozanSoket::Denetim> olcum = std::make_shared<BozanSoket::Denetim>();
  explicit QuicCift(bool olc = false) {
    sunucu = *test_sunucusu(ctx.get_executor(), nullptr, {}, ekran::ALPN, serbest_kabul(*tasima_ayari()));
    esi = *TestEsi::kur(ctx.get_executor(), TestEsiAyari{.sarici = olc ? bozan({}, {}, 1, olcum) : SoketSarici{}});
  }
  void kapat() {
    sunucu->kapat(0, "");
    esi->uc_nokta->kapat(0, "");
  }
};

// (a) on one thread; the client writes, the server reads.
double quic_akis_mb_s(std::size_t toplam, std::size_t* en_buyuk_datagram = nullptr) {
  QuicCift q(en_buyuk_datagram != nullptr);
  double sonuc = 0;
  auto is = [&]() -> awaitable<void> {
    auto b = co_await q.esi->baglan(q.sunucu->yerel_adres());
    auto k = co_await q.sunucu->kabul();
    if (!b || !k) {
      std::fprintf(stderr, "bağlanılamadı\n");
      co_return;
    }
    auto g = co_await (*b)->tek_yonlu_ac();
    std::vector<std::uint8_t> parca(1 << 20, 0x5a);
    auto bas = Saat::now();
    auto yazan = [&]() -> awaitable<void> {
      for (std::size_t i = 0; i < toplam; i += parca.size()) co_await (*g)->yaz(parca);
      co_await (*g)->bitir();
    };
    asio::co_spawn(co_await asio::this_coro::executor, yazan(), asio::detached);
    auto a = co_await k->tek_yonlu_kabul();
    std::vector<std::uint8_t> tampon(1 << 20);
    std::size_t alinan = 0;
    for (;;) {
      auto n = co_await (*a)->oku(tampon);
      if (!n || *n == 0) break;
      alinan += *n;
    }
    sonuc = static_cast<double>(alinan) / saniye(Saat::now() - bas) / 1e6;
    q.kapat();
  };
  asio::co_spawn(q.ctx, is(), asio::detached);
  q.ctx.run();
  if (en_buyuk_datagram) *en_buyuk_datagram = q.olcum->en_buyuk_giden;
  return sonuc;
}

// (b) the host side sends one stream per frame, each from a task of its own; latency is from the
// stream's opening to the reader's end of stream.
Yuzdelik quic_video_ms(std::size_t kare_boyu, int kare) {
  QuicCift q;
  std::vector<double> gecikme;
  auto is = [&]() -> awaitable<void> {
    auto ex = co_await asio::this_coro::executor;
    auto b = co_await q.esi->baglan(q.sunucu->yerel_adres());
    auto k = co_await q.sunucu->kabul();
    if (!b || !k) co_return;
    BaglantiPtr host = k, cihaz = *b;
    auto kareler = [&]() -> awaitable<void> {
      asio::steady_timer t(co_await asio::this_coro::executor);
      auto siradaki = Saat::now();
      for (int i = 0; i < kare; ++i) {
        siradaki += std::chrono::microseconds(16667);
        asio::co_spawn(co_await asio::this_coro::executor, [](BaglantiPtr h, std::size_t boy) -> awaitable<void> {
          std::vector<std::uint8_t> paket(boy, 0x33);
          auto ts = simdi_ns();
          std::memcpy(paket.data(), &ts, sizeof ts);
          auto g = co_await h->tek_yonlu_ac();
          if (!g) co_return;
          co_await (*g)->yaz(paket);
          co_await (*g)->bitir();
        }(host, kare_boyu), asio::detached);
        t.expires_at(siradaki);
        co_await t.async_wait(asio::use_awaitable);
      }
    };
    asio::co_spawn(ex, kareler(), asio::detached);
    for (int i = 0; i < kare; ++i) {
      auto a = co_await cihaz->tek_yonlu_kabul();
      if (!a) break;
      asio::co_spawn(ex, [](std::unique_ptr<AlAkisi> akis, std::size_t boy, std::vector<double>* g) -> awaitable<void> {
        auto veri = co_await akis->sonuna_kadar_oku(boy);
        if (!veri || veri->size() < 8) co_return;
        std::uint64_t ts;
        std::memcpy(&ts, veri->data(), sizeof ts);
        g->push_back(static_cast<double>(simdi_ns() - ts) / 1e6);
      }(std::move(*a), kare_boyu, &gecikme), asio::detached);
    }
    asio::steady_timer t(ex, std::chrono::milliseconds(200));
    co_await t.async_wait(asio::use_awaitable);
    q.kapat();
  };
  asio::co_spawn(q.ctx, is(), asio::detached);
  q.ctx.run();
  return yuzdelik(gecikme);
}

// Times this process was taken off the CPU against its will: other load on the machine shows up
// in the latencies, this tells how much.
long zorla_cikarilma() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_nivcsw;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  int kare = argc > 2 ? std::atoi(argv[2]) : 300;
  int baglanti = argc > 3 ? std::atoi(argv[3]) : 200;

  std::size_t datagram = 0;
  quic_akis_mb_s(32 << 20, &datagram);
  std::printf("QUIC datagram boyu (yol MTU keşfinden sonra): %zu bayt\n\n", datagram);

  cpu_set_t kume;
  CPU_ZERO(&kume);
  sched_getaffinity(0, sizeof kume, &kume);
  const Toplu t = toplu();
  std::printf("toplu: gönderimde %zu datagram, alımda %zu yer; bu çalıştırmaya ayrılan çekirdek %d\n\n", t.parca,
              t.yer, CPU_COUNT(&kume));

  double ham = ham_akis_mb_s(datagram, mib << 20, t);
  double quic = quic_akis_mb_s(mib << 20);
  std::printf("(a) tek akış, %zu MiB, tek çekirdek\n", mib);
  std::printf("    ham UDP  %8.1f MB/s\n    QUIC     %8.1f MB/s   oran %.2f (hedef >= 0.40)\n", ham, quic, quic / ham);
  for (const char* cc : {"cubic", "bbr"}) {
    if (auto ornek = ngtcp2_ornegi_mb_s(mib << 20, cc)) {
      std::printf("    ngtcp2 örnek çifti (HTTP/3, %-5s) %8.1f MB/s   QUIC/örnek %.2f (hedef >= 1)\n", cc, *ornek,
                  quic / *ornek);
    } else {
      std::printf("    ngtcp2 örnek çifti (%s): kurulu değil ya da başarısız, atlandı\n", cc);
    }
  }
  std::printf("\n");

  auto cs0 = zorla_cikarilma();
  auto hv = ham_video_ms(datagram, 100000, kare, t);
  auto cs1 = zorla_cikarilma();
  auto qv = quic_video_ms(100000, kare);
  auto cs2 = zorla_cikarilma();
  std::printf("(b) video yükü: 60 akış/s x 100 KB, %d kare\n", kare);
  std::printf("    ham UDP  p50 %6.3f ms  p99 %6.3f ms\n", hv.p50, hv.p99);
  std::printf("    QUIC     p50 %6.3f ms  p99 %6.3f ms   oran p50 %.1f, p99 %.1f (hedef p99 < 5 ms)\n", qv.p50,
              qv.p99, qv.p50 / hv.p50, qv.p99 / hv.p99);
  double yuk[1] = {0};
  getloadavg(yuk, 1);
  std::printf("    işlemci dışına itilme: ham %ld, QUIC %ld kez; sistem yükü %.1f\n\n", cs1 - cs0, cs2 - cs1, yuk[0]);

  // A connection that cannot be opened leaves no figure worth printing.
  auto bayt = bosta_baglanti_yigini(baglanti);
  if (!bayt) {
    std::fprintf(stderr, "(c) ölçülemedi: %s\n", bayt.error().mesaj.c_str());
    return 1;
  }
  std::printf("(c) boşta bağlantı başına yığın (iki uç birlikte, %d bağlantı, oturumun kabul ettiği gibi): %.0f bayt "
              "(%.1f datagram)\n",
              baglanti, *bayt, *bayt / static_cast<double>(datagram));
  return 0;
}
