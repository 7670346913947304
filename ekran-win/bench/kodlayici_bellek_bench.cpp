// Resident memory over repeated streaming sessions, run as the host runs them: the frame source
// (simulated screen, NV12 conversion, encoder) is built on a long-lived worker thread, as the
// factory runs on the blocking pool; it is driven and dropped on a fresh thread, the session's frame
// thread; its packets are freed on another long-lived thread, as the transport's. Prints the idle
// figure, the figure after every session and the growth over idle.
//   kodlayici_bellek_bench [sessions=12] [seconds per session=2] [hevc|h264=hevc] [width=2732] [height=2048]
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ortak/engelleyen.hpp"

using namespace ekranwin;
using namespace std::chrono_literals;

namespace {

double yerlesik_mb() {
  std::ifstream f("/proc/self/statm");
  long toplam = 0, yerlesik = 0;
  f >> toplam >> yerlesik;
  return double(yerlesik) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs `is` on the pool and waits for it.
void havuzda(ortak::EngelleyenHavuz& havuz, std::function<void()> is) {
  std::promise<void> bitti;
  havuz.calistir([&] {
    is();
    bitti.set_value();
  });
  bitti.get_future().wait();
}

}  // namespace

int main(int argc, char** argv) {
  const int oturumlar = argc > 1 ? std::atoi(argv[1]) : 12;
  const double saniye = argc > 2 ? std::atof(argv[2]) : 2;
  const bool hevc = argc > 3 ? std::strcmp(argv[3], "h264") != 0 : true;
  ekran::EkranAyari ayar;
  ayar.genislik = argc > 4 ? static_cast<std::uint32_t>(std::atoi(argv[4])) : 2732;
  ayar.yukseklik = argc > 5 ? static_cast<std::uint32_t>(std::atoi(argv[5])) : 2048;
  ayar.hz = 60;
  ayar.codec = hevc ? ekran::Kodek::Hevc : ekran::Kodek::H264;
  ayar.kip = ekran::EkranKipi::Ayna;

  unsetenv("DISPLAY");  // the screen we draw, whatever display the shell has
  std::ostringstream satirlar;
  auto ortam = platform_ortami(std::string{}, nullptr);
  ortam->cikti = &satirlar;
  EkranFabrikasi fabrika(ortam, std::nullopt, false);
  // The host's pool for blocking work, and a thread standing for the transport's.
  ortak::EngelleyenHavuz havuz(1, std::chrono::hours(1)), tasima(1, std::chrono::hours(1));

  // Idle: the libraries loaded and the threads up, as a host that has not streamed yet.
  havuzda(havuz, [] {});
  havuzda(tasima, [] {});
  const double bos = yerlesik_mb();
  std::printf("%s %u×%u, %.1f s/oturum | boşta %.1f MB\n", hevc ? "HEVC" : "H.264", ayar.genislik, ayar.yukseklik,
              saniye, bos);
  double son = bos;
  std::size_t paketler = 0;
  for (int i = 1; i <= oturumlar; ++i) {
    std::unique_ptr<ekran::KareKaynagi> kaynak;
    havuzda(havuz, [&] {
      auto c = fabrika.olustur(ayar, {}, 20000);
      if (!c) {
        std::printf("kaynak kurulamadı: %s\n", c.error().mesaj.c_str());
        std::exit(1);
      }
      kaynak = std::move(c->kaynak);
    });
    std::thread([&, k = std::move(kaynak)]() mutable {
      const auto son_an = std::chrono::steady_clock::now() + std::chrono::duration<double>(saniye);
      while (std::chrono::steady_clock::now() < son_an) {
        auto p = k->sonraki_kare(100ms, false);
        if (!p) {
          std::printf("kare alınamadı: %s\n", p.error().mesaj.c_str());
          std::exit(1);
        }
        if (!*p) continue;
        ++paketler;
        tasima.calistir([pk = std::move(**p)] {});
      }
      k.reset();
    }).join();
    havuzda(tasima, [] {});  // the packets handed over are freed
    son = yerlesik_mb();
    std::printf("oturum %2d: %.1f MB\n", i, son);
    std::fflush(stdout);
  }
  // What the allocator holds: in use, and kept from the system in its arenas and mappings.
  const struct mallinfo2 m = mallinfo2();
  std::printf("ayırıcı: kullanımda %.1f MB, arenalarda %.1f MB, ayrı eşlemelerde %.1f MB\n",
              double(m.uordblks + m.hblkhd) / (1 << 20), double(m.arena) / (1 << 20), double(m.hblkhd) / (1 << 20));
  std::printf("%d oturum (%zu paket) sonra: %.1f MB, boştakinden %+.1f MB\n", oturumlar, paketler, son, son - bos);
}
