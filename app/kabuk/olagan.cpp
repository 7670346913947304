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

#include <fmt/format.h>

#include "app/host/platform_hizmetleri.hpp"
#include "app/kabuk/monitorler.hpp"
#include "ekran-win/x11_baglanti.hpp"
#include "masaustu/bildirim.hpp"
#include "masaustu/guncelleyici.hpp"
#include "masaustu/https.hpp"
#include "masaustu/kopru_uygulamasi.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

// The scheduled tasks of the simulated machine, run through the stand-in schtasks.
class MakineGorevleri final : public ZamanlanmisGorevler {
 public:
  explicit MakineGorevleri(std::shared_ptr<PlatformHizmetleri> h) : h_(std::move(h)), g_(h_->hizmetler()) {}
  bool yonetici_gorevi_var_mi() override { return g_.yonetici_gorevi_var_mi(); }
  bool giris_gorevi_etkin_mi() override { return g_.giris_gorevi_etkin_mi(); }
  ortak::Sonuc<> giris_gorevi_ayarla(bool acik) override { return g_.giris_gorevi_ayarla(acik); }

 private:
  std::shared_ptr<PlatformHizmetleri> h_;
  SchtasksGorevleri g_;
};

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

CalistirAyari olagan_ayar(int argc, char** argv, VeriKlasoru veri,
                          std::optional<std::chrono::milliseconds> acilis_suresi) {
  // The process's variables; the simulated machine's drives are the host's platform's own.
  static const sistem::SistemOrtami ortam;
  CalistirAyari a;
  a.argumanlar.assign(argv, argv + argc);
  a.host.ortam = &ortam;
  // Nothing in a refused data folder is used: no simulated machine there, no browser profile. An
  // accepted one is reached by the path it was judged on, never again through the links of the
  // path as found.
  auto kabul = veri.kabul_edilen();
  a.host.veri = std::move(veri);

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
  // Start at login asks the same simulated machine as the host's platform.
  if (auto h = makine_hizmetleri_kur(ortam, kabul, ortak::SistemSaati::ortak()))
    a.gorevler = std::make_shared<MakineGorevleri>(std::move(h));

  a.uygulama_kur = [kabul, monitorler = monitor_kaynagi(gorunum), kopru = portlar.kopru, gorunum, acilis_suresi](
                       masaustu::UygulamaKurulumu kurulum,
                       const masaustu::UygulamaBaglami& baglam) -> ortak::Sonuc<masaustu::UygulamaTutamaci> {
    // The browser's profile and the windows' forwarding files live in the data folder, or in a
    // private temporary folder when it was refused.
    masaustu::KopruUygulamasiAyari k;
    k.baglam = &baglam;
    k.veri_klasoru = kabul;
    k.program = program_yolu();
    k.port = kopru;
    k.acilis_suresi = acilis_suresi;
    k.monitorler = monitorler;
    // Connects one at a time with the rest of the program's X clients.
    if (gorunum)
      k.x_baglan = [g = *gorunum]() -> masaustu::XBaglantisi {
        auto b = ekranwin::x_baglan(g);
        return b ? masaustu::XBaglantisi(b->release()) : nullptr;
      };
    k.masaustu_tepsisi = masaustu::sni::Ayar{};  // on the session bus of the environment
    return masaustu::kopru_uygulamasi(std::move(kurulum), k);
  };
  a.baslarken = sonlandirma_sinyallerini_yakala;
  a.tek_ornek = TekOrnekDinleyici::Ayar{};
  // The update replaces the file this process was started from, named as it was at start.
  a.guncelleme_kaynagi = [program = program_yolu()](const masaustu::UygulamaBaglami& baglam)
      -> ortak::Sonuc<std::shared_ptr<masaustu::Guncelleyici>> {
    auto g = masaustu::guncelleyici_kur(baglam, {std::make_shared<masaustu::CurlAktarici>(), program});
    if (!g) return ortak::hata(g.error());
    return std::shared_ptr<masaustu::Guncelleyici>(std::move(*g));
  };
  return a;
}

std::function<void(const std::string&)> baslatma_bildirici(const sistem::Ortam& ortam) {
  auto var = [&](std::string_view ad) {
    auto d = ortam.degisken(ad);
    return d && !d->empty();
  };
  if (!var("DISPLAY") && !var("WAYLAND_DISPLAY")) return {};
  return [](const std::string& neden) {
    (void)masaustu::bildirim_gonder({fmt::format("{} başlatılamadı", masaustu::URUN_ADI), neden});
  };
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
