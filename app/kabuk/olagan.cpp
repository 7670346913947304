#include "app/kabuk/olagan.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/kabuk/monitorler.hpp"
#include "masaustu/kopru_uygulamasi.hpp"
#include "sistem/simule_makine.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

// Where the Windows drive paths of the simulated machine lie, when one is named.
fs::path disk_koku() {
  const char* makine = std::getenv(sistem::SimuleMakine::ORTAM_DEGISKENI);
  if (!makine || !*makine) return {};
  return sistem::SimuleMakine(makine).disk_koku();
}

fs::path program_yolu() {
  std::error_code e;
  auto yol = fs::read_symlink("/proc/self/exe", e);
  return e ? fs::path("dovuv-avuzora-vuve") : yol;
}

std::optional<std::uint16_t> port_oku(std::string_view s) {
  std::uint16_t p = 0;
  auto [son, ec] = std::from_chars(s.data(), s.data() + s.size(), p);
  if (ec != std::errc{} || son != s.data() + s.size() || s.empty()) return std::nullopt;
  return p;
}

int sinyal_borusu[2] = {-1, -1};
std::atomic<int> sinyal_sayisi{0};

extern "C" void sinyal_geldi(int sinyal) {
  if (sinyal_sayisi.fetch_add(1) > 0) ::_exit(128 + sinyal);
  char c = static_cast<char>(sinyal);
  [[maybe_unused]] auto n = ::write(sinyal_borusu[1], &c, 1);
}

}  // namespace

std::optional<Portlar> portlari_oku(std::string_view metin) {
  std::array<std::uint16_t, 3> p{};
  for (std::size_t i = 0; i < p.size(); ++i) {
    auto virgul = metin.find(',');
    bool son = i + 1 == p.size();
    if (son != (virgul == std::string_view::npos)) return std::nullopt;
    auto port = port_oku(metin.substr(0, virgul));
    if (!port) return std::nullopt;
    p[i] = *port;
    if (!son) metin.remove_prefix(virgul + 1);
  }
  return Portlar{p[0], p[1], p[2]};
}

CalistirAyari olagan_ayar(int argc, char** argv) {
  static const sistem::SistemOrtami ortam(disk_koku());
  CalistirAyari a;
  a.argumanlar.assign(argv, argv + argc);
  a.host.ortam = &ortam;

  Portlar portlar;
  if (auto m = ortam.degisken(DENEME_PORTLARI)) {
    if (auto p = portlari_oku(*m))
      portlar = *p;
    else
      std::fprintf(stderr, "%s yok sayıldı: %s\n", DENEME_PORTLARI, m->c_str());
  }
  a.host.quic_portu = portlar.quic;
  a.host.kesif_portu = portlar.kesif;

  auto gorunum = ortam.degisken("DISPLAY");
  if (gorunum && gorunum->empty()) gorunum.reset();
  auto monitorler = monitor_kaynagi(gorunum);
  a.host.ekran_boyutu = [monitorler] {
    auto m = monitorler();
    if (m.empty()) return std::pair<std::int32_t, std::int32_t>{1920, 1080};
    return std::pair<std::int32_t, std::int32_t>(m.front().alan.genislik, m.front().alan.yukseklik);
  };

  a.uygulama_kur = [veri = veri_klasoru(ortam), monitorler, kopru = portlar.kopru](
                       masaustu::UygulamaKurulumu kurulum, const masaustu::UygulamaBaglami& baglam) {
    masaustu::KopruUygulamasiAyari k;
    k.baglam = &baglam;
    k.veri_klasoru = veri;
    k.program = program_yolu();
    k.port = kopru;
    k.monitorler = monitorler;
    return masaustu::kopru_uygulamasi(std::move(kurulum), k);
  };
  a.kuruldu = sonlandirma_sinyallerini_yakala;
  return a;
}

void sonlandirma_sinyallerini_yakala(const std::shared_ptr<Kabuk>& kabuk) {
  if (::pipe2(sinyal_borusu, O_CLOEXEC) != 0) return;
  try {
    std::thread([uygulama = kabuk->uygulama] {
      char c;
      while (::read(sinyal_borusu[0], &c, 1) < 0 && errno == EINTR) {
      }
      if (auto u = uygulama.lock()) u->cik(0);
    }).detach();
  } catch (const std::system_error&) {
    return;
  }
  struct sigaction sa {};
  sa.sa_handler = sinyal_geldi;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace app
