// The media path on an X display as a session runs it (the frame source: capture from the shared
// image, conversion of the rows that changed, encoding), beside ffmpeg's own screen capture
// (x11grab → libx264 ultrafast, zerolatency) on the same display in the same run.
// Per case, over the counted frames of moving content (the first second is not counted): frames per
// second; capture → packet time of every frame (p50, p99): from the moment a change is found, before
// the image is fetched, to the packet; CPU cores of the encoding process and of the X server; threads.
// ffmpeg's capture moment is the time stamp x11grab gives each grabbed image.
//   medya_bench [seconds counted per case=20] [case 1-4, 0: 1 to 3] [scene: blok | tam]
// Scenes: "blok" a block moving over a still background (a window dragged), "tam" every row changes
// every frame (scrolling). Without ffmpeg on PATH its reference is left out. Pin the run with taskset
// on a shared machine; the load average is printed with each case.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "ekran-win/cogaltma_x11.hpp"
#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ekran-win/test/resim.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ortak/test/alt_surec.hpp"
#include "sistem/acici.hpp"

using namespace ekranwin;
using namespace std::chrono_literals;
using Saat = std::chrono::steady_clock;

namespace {

constexpr auto ISINMA = 1s;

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

// CPU seconds of another process (user + system, all its threads).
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

std::size_t is_parcacigi_sayisi(pid_t pid) {
  std::error_code h;
  const std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", h);
  if (h) return 0;
  return static_cast<std::size_t>(std::distance(it, std::filesystem::directory_iterator{}));
}

double yuk() {
  double y[1] = {0};
  getloadavg(y, 1);
  return y[0];
}

std::uint64_t duvar_us() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A separate process that changes the screen 60 times a second. "blok": a block moving over a still
// background, like a window being dragged; "tam": the whole picture moves down a few rows and a new
// band comes in at the top, like scrolling.
pid_t cizeri_baslat(const std::string& gorunum, std::uint32_t w, std::uint32_t h, bool tam) {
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
  const auto W = static_cast<std::uint16_t>(w), H = static_cast<std::uint16_t>(h);
  xcb_copy_area(c, arka, s->root, gc, 0, 0, 0, 0, W, H);
  const std::uint16_t bw = static_cast<std::uint16_t>(w / 4), bh = static_cast<std::uint16_t>(h / 4);
  constexpr std::uint16_t KAYMA = 8;
  auto sonraki = Saat::now();
  for (std::uint32_t i = 0;; ++i) {
    const std::uint32_t renk = (i * 2654435761u) & 0xFFFFFF;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &renk);
    if (tam) {
      xcb_copy_area(c, s->root, s->root, gc, 0, 0, 0, KAYMA, W, static_cast<std::uint16_t>(H - KAYMA));
      const auto kaynak_y = static_cast<std::int16_t>((i * KAYMA) % (h - KAYMA));
      xcb_copy_area(c, arka, s->root, gc, 0, kaynak_y, 0, 0, W, KAYMA);
      xcb_rectangle_t r{static_cast<std::int16_t>((i * 13) % (w - 64)), 0, 64, KAYMA};
      xcb_poly_fill_rectangle(c, s->root, gc, 1, &r);
    } else {
      const std::int16_t x = static_cast<std::int16_t>((i * 13) % (w - bw)), y = static_cast<std::int16_t>((i * 7) % (h - bh));
      const std::int16_t ex = static_cast<std::int16_t>(((i - 1) * 13) % (w - bw)),
                         ey = static_cast<std::int16_t>(((i - 1) * 7) % (h - bh));
      xcb_copy_area(c, arka, s->root, gc, ex, ey, ex, ey, bw, bh);
      xcb_rectangle_t r{x, y, bw, bh};
      xcb_poly_fill_rectangle(c, s->root, gc, 1, &r);
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    sonraki += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(sonraki);
  }
}

// Steady-clock nanoseconds of the stages of the latest frame.
struct Asamalar {
  std::int64_t bulundu = 0;     // the duplication found a change
  std::int64_t alindi = 0;      // the image is fetched
  std::int64_t kodlama = 0;     // the encoder got the picture
  std::int64_t kodlandi = 0;    // and gave it back encoded
};

std::int64_t simdi_ns() { return Saat::now().time_since_epoch().count(); }

// Remembers when the duplication last found a change (the start of each frame's capture) and when
// the image was in.
class ZamanliCogaltici final : public Cogaltici {
 public:
  ZamanliCogaltici(std::unique_ptr<Cogaltici> ic, Asamalar& a) : ic_(std::move(ic)), a_(a) {}
  ortak::Sonuc<std::optional<CogaltmaKaresi>> kare_al(std::uint32_t bekleme_ms) override {
    auto k = ic_->kare_al(bekleme_ms);
    if (k && *k && ((*k)->son_sunum != 0 || (*k)->son_fare != 0)) {
      a_.bulundu = (*k)->son_sunum != 0 ? (*k)->son_sunum : (*k)->son_fare;
      a_.alindi = simdi_ns();
    }
    return k;
  }
  ortak::Sonuc<ImlecSekliBilgisi> imlec_sekli(std::span<std::uint8_t> t) override { return ic_->imlec_sekli(t); }
  void kare_birak() override { ic_->kare_birak(); }

 private:
  std::unique_ptr<Cogaltici> ic_;
  Asamalar& a_;
};

class ZamanliSistem final : public YakalamaSistemi {
 public:
  explicit ZamanliSistem(std::unique_ptr<YakalamaSistemi> ic) : ic_(std::move(ic)) {}
  ortak::Sonuc<std::vector<EkranBilgisi>> ekranlar() override { return ic_->ekranlar(); }
  ortak::Sonuc<std::unique_ptr<Cogaltici>> cogalt(const EkranBilgisi& e) override {
    auto c = ic_->cogalt(e);
    if (!c) return c;
    return std::unique_ptr<Cogaltici>(std::make_unique<ZamanliCogaltici>(std::move(*c), asamalar));
  }
  Asamalar asamalar;

 private:
  std::unique_ptr<YakalamaSistemi> ic_;
};

// Times the encoder's own work on each picture.
class ZamanliKodlayici final : public KodlayiciAygiti {
 public:
  ZamanliKodlayici(std::unique_ptr<KodlayiciAygiti> ic, Asamalar& a) : ic_(std::move(ic)), a_(a) {}
  ortak::Sonuc<std::optional<AygitOlayi>> olay_al() override { return ic_->olay_al(); }
  ortak::Sonuc<void> girdi_ver(const Nv12Doku& r, std::int64_t z, std::int64_t s) override {
    a_.kodlama = simdi_ns();
    auto sonuc = ic_->girdi_ver(r, z, s);
    a_.kodlandi = simdi_ns();
    return sonuc;
  }
  ortak::Sonuc<CiktiSonucu> cikti_al() override { return ic_->cikti_al(); }
  ortak::Sonuc<void> cikti_turunu_yenile() override { return ic_->cikti_turunu_yenile(); }
  bool ozellik_yaz(KodekOzelligi o, std::uint32_t d) override { return ic_->ozellik_yaz(o, d); }
  ortak::Sonuc<void> akisi_baslat() override { return ic_->akisi_baslat(); }
  std::optional<std::vector<std::uint8_t>> sira_basligi() override { return ic_->sira_basligi(); }

 private:
  std::unique_ptr<KodlayiciAygiti> ic_;
  Asamalar& a_;
};

KodlayiciBulucu zamanli_kodlayicilar(Asamalar& a) {
  return [&a](bool hevc) {
    auto liste = av_kodlayicilari(hevc);
    for (auto& aday : liste) {
      aday.etkinlestir = [&a, ic = std::move(aday.etkinlestir)](const KodlayiciTurleri& t)
          -> ortak::Sonuc<std::unique_ptr<KodlayiciAygiti>> {
        auto k = ic(t);
        if (!k) return k;
        return std::unique_ptr<KodlayiciAygiti>(std::make_unique<ZamanliKodlayici>(std::move(*k), a));
      };
    }
    return liste;
  };
}

struct Olcum {
  std::size_t kare = 0;
  double sure = 0, cekirdek = 0, x_cekirdek = 0, bit_kare = 0;
  std::vector<double> gecikme_ms;
  std::vector<double> alma_ms, donusturme_ms, kodlama_ms;  // this program's stages, when measured
  std::size_t is_parcacigi = 0;
};

void yaz(const char* ad, const Olcum& o) {
  std::printf("  %-24s %5.1f kare/s (%zu kare) | yakalama→paket p50 %6.2f p99 %6.2f ms | çekirdek %4.2f (+X %4.2f)"
              " | %2zu iş parçacığı | %7.0f bit/kare\n",
              ad, double(o.kare) / o.sure, o.kare, yuzdelik(o.gecikme_ms, 0.5), yuzdelik(o.gecikme_ms, 0.99),
              o.cekirdek, o.x_cekirdek, o.is_parcacigi, o.bit_kare);
  if (!o.alma_ms.empty()) {
    std::printf("  %-24s görüntü alma p50 %5.2f p99 %5.2f | imleç+dönüştürme p50 %5.2f p99 %5.2f | kodlama p50 %5.2f"
                " p99 %5.2f ms\n",
                "", yuzdelik(o.alma_ms, 0.5), yuzdelik(o.alma_ms, 0.99), yuzdelik(o.donusturme_ms, 0.5),
                yuzdelik(o.donusturme_ms, 0.99), yuzdelik(o.kodlama_ms, 0.5), yuzdelik(o.kodlama_ms, 0.99));
  }
  std::fflush(stdout);
}

// The frame source a session gets for a mirrored display, driven as the session's frame thread does.
Olcum bizim(const test::Xvfb& x, std::uint32_t w, std::uint32_t h, bool hevc, std::uint32_t kbit, double saniye) {
  auto sistem = std::make_unique<ZamanliSistem>(x11_yakalama_sistemi(x.gorunum()));
  Asamalar& a = sistem->asamalar;
  KaynakOrtami ortam;
  ortam.yakalama = sistem.get();
  ortam.kodlayicilar = zamanli_kodlayicilar(a);
  std::ostringstream satir;
  ortam.cikti = &satir;
  ekran::EkranAyari ayar;
  ayar.genislik = w;
  ayar.yukseklik = h;
  ayar.hz = 60;
  ayar.codec = hevc ? ekran::Kodek::Hevc : ekran::Kodek::H264;
  ayar.kip = ekran::EkranKipi::Ayna;
  auto cift = kare_kaynagi_olustur(ortam, std::nullopt, false, ayar, {}, kbit);
  if (!cift) {
    std::printf("kaynak kurulamadı: %s\n", cift.error().mesaj.c_str());
    std::exit(1);
  }
  auto& kaynak = *cift->kaynak;
  Olcum o;
  std::size_t bayt = 0;
  const auto bas = Saat::now();
  double cpu0 = 0, x0 = 0;
  bool sayiliyor = false;
  Saat::time_point sayim_basi;
  while (!sayiliyor || Saat::now() - sayim_basi < std::chrono::duration<double>(saniye)) {
    if (!sayiliyor && Saat::now() - bas >= ISINMA) {
      sayiliyor = true;
      sayim_basi = Saat::now();
      cpu0 = islemci_sn();
      x0 = islemci_sn(x.pid());
      o.is_parcacigi = is_parcacigi_sayisi(getpid());
    }
    auto p = kaynak.sonraki_kare(100ms, false);
    const auto t = Saat::now().time_since_epoch().count();
    if (!p) {
      std::printf("kare alınamadı: %s\n", p.error().mesaj.c_str());
      std::exit(1);
    }
    if (!*p || !sayiliyor) continue;
    ++o.kare;
    bayt += (*p)->veri.size();
    o.gecikme_ms.push_back(double(t - a.bulundu) / 1e6);
    o.alma_ms.push_back(double(a.alindi - a.bulundu) / 1e6);
    o.donusturme_ms.push_back(double(a.kodlama - a.alindi) / 1e6);
    o.kodlama_ms.push_back(double(a.kodlandi - a.kodlama) / 1e6);
  }
  o.sure = std::chrono::duration<double>(Saat::now() - sayim_basi).count();
  o.cekirdek = (islemci_sn() - cpu0) / o.sure;
  o.x_cekirdek = (islemci_sn(x.pid()) - x0) / o.sure;
  o.bit_kare = o.kare ? double(bayt) * 8 / double(o.kare) : 0;
  return o;
}

// ffmpeg capturing the same display at 60 frames/s into libx264 (ultrafast, zerolatency, the same
// rate control and no periodic key frames), one line per packet with x11grab's wall-clock stamp.
std::optional<Olcum> ffmpeg(const std::string& program, const test::Xvfb& x, std::uint32_t w, std::uint32_t h,
                            std::uint32_t kbit, double saniye) {
  const std::string hiz = std::to_string(kbit) + "k", tampon = std::to_string(kbit / 4) + "k";
  auto s = ortak::test::AltSurec::baslat(
      program,
      {"-hide_banner", "-loglevel", "error", "-nostdin", "-f", "x11grab", "-framerate", "60", "-video_size",
       fmt::format("{}x{}", w, h), "-i", x.gorunum() + ".0", "-c:v", "libx264", "-preset", "ultrafast", "-tune",
       "zerolatency", "-b:v", hiz, "-maxrate", hiz, "-bufsize", tampon, "-x264-params", "keyint=infinite:scenecut=0",
       "-copyts", "-fps_mode", "passthrough", "-enc_time_base", "-1", "-f", "framecrc", "-flush_packets", "1", "-"},
      ortak::test::AltSurec::Cikti::Oku);
  if (!s) {
    std::printf("  ffmpeg başlatılamadı: %s\n", s.error().mesaj.c_str());
    return std::nullopt;
  }
  Olcum o;
  std::size_t bayt = 0;
  const auto bas = Saat::now();
  double cpu0 = 0, x0 = 0;
  bool sayiliyor = false;
  Saat::time_point sayim_basi;
  while (auto satir = s->satir_oku()) {
    const std::uint64_t simdi = duvar_us();
    if (!sayiliyor && Saat::now() - bas >= ISINMA) {
      sayiliyor = true;
      sayim_basi = Saat::now();
      cpu0 = islemci_sn(s->pid());
      x0 = islemci_sn(x.pid());
      o.is_parcacigi = is_parcacigi_sayisi(s->pid());
    }
    if (sayiliyor && Saat::now() - sayim_basi >= std::chrono::duration<double>(saniye)) break;
    // "stream, dts, pts, duration, size, checksum[, flags]"
    if (satir->empty() || satir->front() == '#' || !sayiliyor) continue;
    std::istringstream in(*satir);
    std::string alan[5];
    for (auto& a : alan) std::getline(in, a, ',');
    const std::uint64_t pts = std::strtoull(alan[2].c_str(), nullptr, 10);
    ++o.kare;
    bayt += std::strtoull(alan[4].c_str(), nullptr, 10);
    o.gecikme_ms.push_back((double(simdi) - double(pts)) / 1e3);
  }
  o.sure = std::chrono::duration<double>(Saat::now() - sayim_basi).count();
  o.cekirdek = (islemci_sn(s->pid()) - cpu0) / o.sure;
  o.x_cekirdek = (islemci_sn(x.pid()) - x0) / o.sure;
  o.bit_kare = o.kare ? double(bayt) * 8 / double(o.kare) : 0;
  s->bitir(SIGINT);
  return o;
}

void olc(std::uint32_t w, std::uint32_t h, bool hevc, std::uint32_t kbit, double saniye, bool tam,
         const std::optional<std::string>& ffmpeg_yolu) {
  std::printf("%u×%u %s, %u kbit/s, sahne %s — yük %.1f\n", w, h, hevc ? "HEVC" : "H.264", kbit, tam ? "tam" : "blok",
              yuk());
  auto x = test::Xvfb::baslat(w, h);
  if (!x) {
    std::printf("Xvfb: %s\n", x.error().mesaj.c_str());
    std::exit(1);
  }
  (*x)->imleci_tasi(static_cast<std::int32_t>(w) - 8, static_cast<std::int32_t>(h) - 8);  // drawn in by both
  // The drawer is forked before this process starts any thread.
  const pid_t cizer = cizeri_baslat((*x)->gorunum(), w, h, tam);
  std::this_thread::sleep_for(500ms);  // the background is up and the content moves

  yaz("bu program", bizim(**x, w, h, hevc, kbit, saniye));
  if (!hevc && ffmpeg_yolu) {
    if (auto o = ffmpeg(*ffmpeg_yolu, **x, w, h, kbit, saniye)) yaz("ffmpeg x11grab+libx264", *o);
  } else if (!hevc) {
    std::printf("  ffmpeg PATH'te yok: karşılaştırma atlandı\n");
  }
  kill(cizer, SIGKILL);
  waitpid(cizer, nullptr, 0);
  std::printf("  yük sonda %.1f\n", yuk());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double saniye = argc > 1 ? std::atof(argv[1]) : 20;
  const int secim = argc > 2 ? std::atoi(argv[2]) : 0;
  const bool tam = argc > 3 && std::string(argv[3]) == "tam";
  cpu_set_t kume;
  CPU_ZERO(&kume);
  sched_getaffinity(0, sizeof kume, &kume);
  std::printf("çekirdek: %u, bu çalıştırmaya ayrılan: %d\n", std::thread::hardware_concurrency(), CPU_COUNT(&kume));
  const auto ffmpeg_yolu = sistem::program_yolu("ffmpeg");
  if (secim == 0 || secim == 1) olc(1920, 1080, false, 20000, saniye, tam, ffmpeg_yolu);
  if (secim == 0 || secim == 2) olc(2732, 2048, false, 40000, saniye, tam, ffmpeg_yolu);
  if (secim == 0 || secim == 3) olc(1920, 1080, true, 20000, saniye, tam, ffmpeg_yolu);
  if (secim == 4) olc(2732, 2048, true, 40000, saniye, tam, ffmpeg_yolu);
}
