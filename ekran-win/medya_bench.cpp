// The whole media path on an X display: capture → NV12 → encode, at 60 Hz of changing content.
// Prints, per size and codec: frames per second sustained, capture time, capture→packet time (p50,
// p99), CPU cores used by this process and by the X server, and bits per frame.
//   medya_bench [seconds per case] [case 1-4]
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "ekran-win/cogaltma_x11.hpp"
#include "ekran-win/kodlama.hpp"
#include "ekran-win/nv12.hpp"
#include "ekran-win/test/resim.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ekran-win/yakalama.hpp"

using namespace ekranwin;
using Saat = std::chrono::steady_clock;

namespace {

double ms(Saat::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double yuzdelik(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size())))];
}

double islemci_sn() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process (user + system).
double islemci_sn(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), {});
  auto p = s.rfind(')');
  if (p == std::string::npos) return 0;
  std::istringstream in(s.substr(p + 2));
  std::string alan;
  unsigned long long ut = 0, st = 0;
  for (int i = 3; i <= 15 && in >> alan; ++i) {
    if (i == 14) ut = std::stoull(alan);
    if (i == 15) st = std::stoull(alan);
  }
  return double(ut + st) / double(sysconf(_SC_CLK_TCK));
}

// One changed pixel, drawn and waited for, so that the next acquire finds a change at once.
void pikseli_degistir(xcb_connection_t* c, std::uint32_t i) {
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t renk = i * 977;
  xcb_create_gc(c, gc, s->root, XCB_GC_FOREGROUND, &renk);
  xcb_rectangle_t r{static_cast<std::int16_t>(i % 100), 0, 1, 1};
  xcb_poly_fill_rectangle(c, s->root, gc, 1, &r);
  xcb_free_gc(c, gc);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A separate process that changes the screen 60 times a second: a block moving over a still
// background, like a window being dragged.
pid_t cizeri_baslat(const std::string& gorunum, std::uint32_t w, std::uint32_t h) {
  const Doku zemin = test::bilinen_resim(w, h);
  pid_t pid = fork();
  if (pid != 0) return pid;
  xcb_connection_t* c = xcb_connect(gorunum.c_str(), nullptr);
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_pixmap_t arka = xcb_generate_id(c);
  xcb_create_pixmap(c, s->root_depth, arka, s->root, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
  xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, s->root, 0, nullptr);
  test::resmi_koy(c, arka, gc, zemin, 0, 0);
  xcb_copy_area(c, arka, s->root, gc, 0, 0, 0, 0, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
  const std::uint16_t bw = static_cast<std::uint16_t>(w / 4), bh = static_cast<std::uint16_t>(h / 4);
  auto sonraki = Saat::now();
  for (std::uint32_t i = 0;; ++i) {
    const std::int16_t x = static_cast<std::int16_t>((i * 13) % (w - bw)), y = static_cast<std::int16_t>((i * 7) % (h - bh));
    const std::int16_t ex = static_cast<std::int16_t>(((i - 1) * 13) % (w - bw)),
                       ey = static_cast<std::int16_t>(((i - 1) * 7) % (h - bh));
    xcb_copy_area(c, arka, s->root, gc, ex, ey, ex, ey, bw, bh);
    const std::uint32_t renk = (i * 2654435761u) & 0xFFFFFF;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &renk);
    xcb_rectangle_t r{x, y, bw, bh};
    xcb_poly_fill_rectangle(c, s->root, gc, 1, &r);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    sonraki += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(sonraki);
  }
}

void olc(std::uint32_t w, std::uint32_t h, bool hevc, std::uint32_t kbit, double saniye) {
  auto x = test::Xvfb::baslat(w, h);
  if (!x) {
    std::printf("Xvfb: %s\n", x.error().mesaj.c_str());
    std::exit(1);
  }
  const pid_t sunucu = (*x)->pid();
  (*x)->imleci_tasi(static_cast<std::int32_t>(w) - 1, static_cast<std::int32_t>(h) - 1);
  auto sistem = x11_yakalama_sistemi((*x)->gorunum());
  auto y = yakalayici_ac(*sistem, std::nullopt);
  auto d = nv12_donusturucu_kur(w, h, w, h);
  auto k = kodlayici_kur(av_kodlayicilari, hevc, w, h, 60, kbit);
  if (!y || !d || !k) {
    std::printf("kurulum başarısız\n");
    std::exit(1);
  }
  // The fetch alone: the screen has changed before each acquire starts.
  std::vector<double> yakalama;
  {
    xcb_connection_t* c = xcb_connect((*x)->gorunum().c_str(), nullptr);
    for (std::uint32_t i = 0; i < 100; ++i) {
      pikseli_degistir(c, i);
      const auto t0 = Saat::now();
      auto doku = kare_yakala(*y, 100);
      if (doku && *doku) yakalama.push_back(ms(Saat::now() - t0));
    }
    xcb_disconnect(c);
  }
  if (!yakalama.empty()) yakalama.erase(yakalama.begin());  // the first acquire sets the capture up
  const pid_t cizer = cizeri_baslat((*x)->gorunum(), w, h);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int i = 0; i < 30; ++i) (void)kare_yakala(*y, 20);  // warm up

  std::vector<double> gecikme, donusum;
  std::size_t paket = 0, bayt = 0;
  const double cpu0 = islemci_sn(), sunucu0 = sunucu > 0 ? islemci_sn(sunucu) : 0;
  const auto bas = Saat::now();
  const auto baslangic = bas;
  bool anahtar = true;
  // The encoder's first pictures (the key frame, its threads starting) take far longer than the rest:
  // one second of stream runs before anything is counted.
  const auto isinma = bas + std::chrono::seconds(1);
  double cpu_isinma = cpu0, sunucu_isinma = sunucu0;
  bool sayiliyor = false;
  auto sayim_basi = bas;
  while (Saat::now() - bas < std::chrono::duration<double>(saniye + 1)) {
    if (!sayiliyor && Saat::now() >= isinma) {
      sayiliyor = true;
      gecikme.clear();
      donusum.clear();
      paket = 0;
      bayt = 0;
      cpu_isinma = islemci_sn();
      sunucu_isinma = sunucu > 0 ? islemci_sn(sunucu) : 0;
      sayim_basi = Saat::now();
    }
    auto doku = kare_yakala(*y, 100);
    const auto t1 = Saat::now();
    if (!doku || !*doku) continue;
    if (anahtar) {
      kodek_degeri_yaz(*k->aygit, KodekOzelligi::AnahtarKareZorla, 1);
      anahtar = false;
    }
    auto n = nv12_donustur(*d, **doku);
    donusum.push_back(ms(Saat::now() - t1));
    auto p = kodla(*k, **n, static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - baslangic).count()));
    const auto t2 = Saat::now();
    if (!p) continue;
    for (auto& pk : *p) {
      ++paket;
      bayt += pk.veri.size();
    }
    gecikme.push_back(ms(t2 - t1));
  }
  const double sure = std::chrono::duration<double>(Saat::now() - sayim_basi).count();
  const double cekirdek = (islemci_sn() - cpu_isinma) / sure;
  const double sunucu_cekirdek = sunucu > 0 ? (islemci_sn(sunucu) - sunucu_isinma) / sure : 0;
  kill(cizer, SIGKILL);
  waitpid(cizer, nullptr, 0);
  // Capture → packet: fetching the image, then conversion and encoding until the packet is out.
  if (std::getenv("AYRINTI")) {
    auto ust = [](std::vector<double> v) {
      std::sort(v.rbegin(), v.rend());
      std::string t;
      for (std::size_t i = 0; i < std::min<std::size_t>(8, v.size()); ++i) t += fmt::format(" {:.1f}", v[i]);
      return t;
    };
    std::string ilk;
    for (std::size_t i = 0; i < std::min<std::size_t>(8, gecikme.size()); ++i) ilk += fmt::format(" {:.1f}", gecikme[i]);
    std::printf("ilk kodlamalar:%s\n", ilk.c_str());
    std::printf("en uzun yakalama:%s | en uzun kodlama:%s | en uzun dönüştürme:%s | n=%zu\n", ust(yakalama).c_str(), ust(gecikme).c_str(), ust(donusum).c_str(), gecikme.size());
  }
  const double y50 = yuzdelik(yakalama, 0.5), y99 = yuzdelik(yakalama, 0.99);
  const double k50 = yuzdelik(gecikme, 0.5), k99 = yuzdelik(gecikme, 0.99);
  std::printf("%4u×%-4u %-5s %5.1f kare/s | yakalama p50 %5.2f p99 %5.2f ms + dönüştürme/kodlama p50 %5.2f p99 %5.2f ms"
              " = p50 %5.2f p99 ≤%5.2f ms (dönüştürme p50 %4.2f) | çekirdek %4.2f (+X %4.2f) | %7.0f bit/kare\n",
              w, h, hevc ? "HEVC" : "H.264", double(paket) / sure, y50, y99, k50, k99, y50 + k50, y99 + k99, yuzdelik(donusum, 0.5), cekirdek,
              sunucu_cekirdek, paket ? double(bayt) * 8 / double(paket) : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double saniye = argc > 1 ? std::atof(argv[1]) : 5;
  std::printf("çekirdek: %u\n", std::thread::hardware_concurrency());
  // An optional second argument picks one case by number (1 to 4).
  const int secim = argc > 2 ? std::atoi(argv[2]) : 0;
  if (secim == 0 || secim == 1) olc(1920, 1080, false, 20000, saniye);
  if (secim == 0 || secim == 2) olc(1920, 1080, true, 20000, saniye);
  if (secim == 0 || secim == 3) olc(2732, 2048, false, 40000, saniye);
  if (secim == 0 || secim == 4) olc(2732, 2048, true, 40000, saniye);
}
