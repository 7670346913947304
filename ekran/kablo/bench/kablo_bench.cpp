// One stream of 256 MiB from the host to the tablet over the cable endpoint on a local socket
// pair, beside the same over the network endpoint on UDP loopback in the same run: throughput,
// their ratio (goal >= 0.8) and the process's CPU time per gigabyte (the cable's four threads
// included). Both endpoints run on one io_context thread.
// Usage: kablo_bench [MiB]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "ekran/kablo/soket_akisi.hpp"
#include "ekran/kablo/test/kablo_cifti.hpp"
#include "ekran/kablo/uc_noktasi.hpp"
#include "ekran/tasima/test/test_esi.hpp"

using namespace ekran;
using namespace ekran::tasima;
using asio::awaitable;
using Saat = std::chrono::steady_clock;

namespace {

double cpu_saniye() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto s = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(r.ru_utime) + s(r.ru_stime);
}

struct Olcum {
  double mb_s = 0;
  double cpu_s_gb = 0;
};

// The host opens a stream and writes `toplam` bytes; the tablet reads them to the end. Closes both
// endpoints afterwards.
Olcum olc(asio::io_context& ctx, UcNoktaPtr host, UcNoktaPtr tablet, asio::ip::udp::endpoint host_adresi,
          std::size_t toplam) {
  Olcum o;
  auto is = [&]() -> awaitable<void> {
    auto b = co_await tablet->baglan(host_adresi);
    auto k = co_await host->kabul();
    if (!b || !k) {
      std::fprintf(stderr, "bağlanılamadı\n");
      co_return;
    }
    auto g = co_await k->tek_yonlu_ac();
    std::vector<std::uint8_t> parca(1 << 20, 0x5a);
    auto bas = Saat::now();
    auto cpu = cpu_saniye();
    auto yazan = [&]() -> awaitable<void> {
      for (std::size_t i = 0; i < toplam; i += parca.size()) co_await (*g)->yaz(parca);
      co_await (*g)->bitir();
    };
    asio::co_spawn(co_await asio::this_coro::executor, yazan(), asio::detached);
    auto a = co_await (*b)->tek_yonlu_kabul();
    std::vector<std::uint8_t> tampon(1 << 20);
    std::size_t alinan = 0;
    for (;;) {
      auto n = co_await (*a)->oku(tampon);
      if (!n || *n == 0) break;
      alinan += *n;
    }
    double sure = std::chrono::duration<double>(Saat::now() - bas).count();
    o.mb_s = static_cast<double>(alinan) / sure / 1e6;
    o.cpu_s_gb = (cpu_saniye() - cpu) / (static_cast<double>(alinan) / 1e9);
    host->kapat(0, "bitti");
    tablet->kapat(0, "bitti");
  };
  asio::co_spawn(ctx, is(), asio::detached);
  ctx.run();
  return o;
}

Olcum kablo_olc(std::size_t toplam) {
  asio::io_context ctx{1};
  std::optional<kablo::test::KabloCifti> cift;
  cift.emplace(ctx.get_executor());
  auto o = olc(ctx, cift->host->uc_nokta(), cift->tablet->uc_nokta(), kablo::KABLO_SUNUCU_ADRESI, toplam);
  return o;
}

Olcum udp_olc(std::size_t toplam) {
  asio::io_context ctx{1};
  auto host = *test::test_sunucusu(ctx.get_executor());
  auto tablet = *test::TestEsi::kur(ctx.get_executor());
  return olc(ctx, host, tablet.uc_nokta, host->yerel_adres(), toplam);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  udp_olc(16 << 20);  // warm-up
  auto udp = udp_olc(mib << 20);
  auto kablo = kablo_olc(mib << 20);
  double yuk[1] = {0};
  getloadavg(yuk, 1);
  std::printf("tek akış, %zu MiB, host -> tablet, uç noktalar tek iş parçacığında\n", mib);
  std::printf("  UDP uç noktası    %8.1f MB/s   %6.2f s işlemci / GB\n", udp.mb_s, udp.cpu_s_gb);
  std::printf("  kablo uç noktası  %8.1f MB/s   %6.2f s işlemci / GB   oran %.2f (hedef >= 0.80)\n", kablo.mb_s,
              kablo.cpu_s_gb, kablo.mb_s / udp.mb_s);
  std::printf("  sistem yükü %.1f\n", yuk[0]);
  return 0;
}
