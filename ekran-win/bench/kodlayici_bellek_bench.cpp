// Resident memory over repeated streaming sessions, run as the host runs them: the frame source
// (simulated screen, NV12 conversion, encoder) is built on a long-lived worker thread, as the
// factory runs on the blocking pool; it is driven on a fresh thread, the session's frame thread,
// for a number of pictures (not for a time: on a loaded machine a short session would encode only
// its key frame and never take the closing path below), and dropped on the worker thread again, as
// an ended session's source is released on the pool; its packets are freed on another long-lived
// thread, as the transport's. Prints the idle figure; after every session the resident memory and
// the heap in use, then the session's peaks of both (the heap read every 5 ms), the time the
// factory took to build the source and the time it took to drop it, the packets, their mean size,
// the process's CPU time per packet while it streamed and whether the last packet was a key frame
// (an HEVC stream that ended on a predicted picture is closed with one more key frame); at the end
// the allocator's figures, the growth over idle and how many sessions ended on a predicted picture.
//   kodlayici_bellek_bench [sessions=12] [pictures per session=50] [hevc|h264=hevc] [width=2732] [height=2048]
#include <malloc.h>
#include <unistd.h>

#include <atomic>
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

struct Yerlesik {
  double toplam_mb, anonim_mb;  // anonymous: less the pages of files (libraries), which the system may drop
};

Yerlesik yerlesik() {
  std::ifstream f("/proc/self/statm");
  long boy = 0, yerlesik = 0, dosya = 0;
  f >> boy >> yerlesik >> dosya;
  const double sayfa = double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  return {double(yerlesik) * sayfa, double(yerlesik - dosya) * sayfa};
}

double yerlesik_mb() { return yerlesik().toplam_mb; }

// The highest resident figure since the last reset (VmHWM), in MB.
double tepe_mb() {
  std::ifstream f("/proc/self/status");
  for (std::string s; f >> s;)
    if (s == "VmHWM:") {
      double kb = 0;
      f >> kb;
      return kb / 1024.0;
    }
  return 0;
}

// CPU seconds of the whole process so far.
double islemci_s() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void tepeyi_sifirla() { std::ofstream("/proc/self/clear_refs") << "5"; }  // VmHWM starts again from VmRSS

double kullanimda_mb() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1 << 20);
}

// The most the allocator had in use while it runs, read every few milliseconds on a thread of its own.
class KullanimTepesi {
 public:
  KullanimTepesi()
      : is_([this](std::stop_token dur) {
          while (!dur.stop_requested()) {
            const double m = kullanimda_mb();
            double eski = tepe_.load();
            while (m > eski && !tepe_.compare_exchange_weak(eski, m)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  double al_ve_sifirla() { return tepe_.exchange(kullanimda_mb()); }

 private:
  std::atomic<double> tepe_{0};
  std::jthread is_;
};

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
  const std::size_t resimler = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 50;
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
  std::printf("%s %u×%u, %zu resim/oturum | boşta %.1f MB\n", hevc ? "HEVC" : "H.264", ayar.genislik,
              ayar.yukseklik, resimler, bos);
  double son = bos, altinci = 0;
  std::size_t paketler = 0;
  int ongorulu_bitenler = 0;
  KullanimTepesi kullanim_tepesi;
  for (int i = 1; i <= oturumlar; ++i) {
    tepeyi_sifirla();
    (void)kullanim_tepesi.al_ve_sifirla();
    const auto acilis = std::chrono::steady_clock::now();
    std::unique_ptr<ekran::KareKaynagi> kaynak;
    havuzda(havuz, [&] {
      auto c = fabrika.olustur(ayar, {}, 20000);
      if (!c) {
        std::printf("kaynak kurulamadı: %s\n", c.error().mesaj.c_str());
        std::exit(1);
      }
      kaynak = std::move(c->kaynak);
    });
    const double acilis_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - acilis).count();
    std::size_t oturum_paketi = 0, baytlar = 0;
    bool son_anahtar = false;
    double islemci_son = 0, kapanis_ms = 0;
    const double islemci_bas = islemci_s();
    std::thread([&] {
      while (oturum_paketi < resimler) {
        auto p = kaynak->sonraki_kare(100ms, false);
        if (!p) {
          std::printf("kare alınamadı: %s\n", p.error().mesaj.c_str());
          std::exit(1);
        }
        if (!*p) continue;
        ++oturum_paketi;
        baytlar += (*p)->veri.size();
        son_anahtar = (*p)->anahtar;
        tasima.calistir([pk = std::move(**p)] {});
      }
      islemci_son = islemci_s();
    }).join();
    // Released once the session is over, on the pool, as the host releases an ended session's source.
    havuzda(havuz, [&] {
      const auto kapanis = std::chrono::steady_clock::now();
      kaynak.reset();
      kapanis_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kapanis).count();
    });
    havuzda(tasima, [] {});  // the packets handed over are freed
    paketler += oturum_paketi;
    if (oturum_paketi && !son_anahtar) ++ongorulu_bitenler;
    const Yerlesik y = yerlesik();
    son = y.toplam_mb;
    if (i == 6) altinci = son;
    std::printf("oturum %2d: %.1f MB (anonim %.1f MB), kullanımda %.1f MB | tepe %.1f MB, kullanımda %.1f MB | "
                "açılış %.0f ms, kapanış %.0f ms, %zu paket (son %s), %.0f kbit/paket, işlemci %.1f ms/paket\n",
                i, son, y.anonim_mb, kullanimda_mb(), tepe_mb(), kullanim_tepesi.al_ve_sifirla(), acilis_ms, kapanis_ms,
                oturum_paketi, son_anahtar ? "anahtar" : "öngörülü",
                oturum_paketi ? double(baytlar) * 8 / 1000 / double(oturum_paketi) : 0.0,
                oturum_paketi ? (islemci_son - islemci_bas) * 1000 / double(oturum_paketi) : 0.0);
    std::fflush(stdout);
  }
  // What the allocator holds: in use, and kept from the system in its arenas and mappings.
  const struct mallinfo2 m = mallinfo2();
  std::printf("ayırıcı: kullanımda %.1f MB, arenalarda %.1f MB, ayrı eşlemelerde %.1f MB\n",
              double(m.uordblks + m.hblkhd) / (1 << 20), double(m.arena) / (1 << 20), double(m.hblkhd) / (1 << 20));
  std::printf("%d oturum (%zu paket, %d oturum öngörülü resimle bitti) sonra: %.1f MB, boştakinden %+.1f MB\n",
              oturumlar, paketler, ongorulu_bitenler, son, son - bos);
  // Past the first sessions, whose one-time costs (libraries' tables, arenas) are not growth.
  if (oturumlar > 6) std::printf("oturum 6 → %d: %+.1f MB\n", oturumlar, son - altinci);
}
