// How long a tablet that leaves waits for the host to close its connection, on the real frame source:
// the session server with the display platform's factory (a simulated 1920×1080 screen, mirrored,
// scaled to the tablet's screen and encoded) and the test tablet over QUIC on loopback. Each session
// starts as soon as the previous connection is closed (the tablet coming back at once): the tablet
// shakes hands, reads and acknowledges the given number of pictures, sends Ayril and waits for the
// close. Prints per session the time from the tablet's screen info to the decision, whether it was
// accepted, the time from Ayril to the close and whether the last picture read was a key frame, with
// the load; then the median and range of the close times.
//   oturum_kapanis_bench [sessions=10] [pictures=30] [hevc|h264=hevc] [width=2732] [height=2048]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ekran/test/oturum_duzeni.hpp"

using namespace ekran;
using namespace ekran::test;
using Saat = std::chrono::steady_clock;

namespace {

double ms(Saat::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double yuk() {
  double y[1] = {0};
  return getloadavg(y, 1) == 1 ? y[0] : -1;
}

struct OturumOlcumu {
  bool kabul = false;
  double karar_ms = 0, kapanis_ms = 0;
  unsigned kareler = 0;
  bool son_anahtar = false;
  std::string hata;
};

tasima::awaitable<OturumOlcumu> oturum(OturumDuzeni& d, const Kimlik& kimlik, TabletBilgisi bilgi, unsigned resimler) {
  OturumOlcumu o;
  auto t = co_await d.tablet_bagla(kimlik);
  const auto bas = Saat::now();
  if (auto m = co_await t.tanis(bilgi); !m) {
    o.hata = m.error().mesaj;
    co_return o;
  }
  auto karar = co_await t.oku_tur<mesaj::Karar>();
  o.karar_ms = ms(Saat::now() - bas);
  if (!karar || !karar->kabul) {
    o.hata = karar ? karar->neden.value_or("") : karar.error().mesaj;
    co_return o;
  }
  o.kabul = true;
  while (o.kareler < resimler) {
    auto k = co_await t.kare_al();
    if (!k) {
      o.hata = k.error().mesaj;
      co_return o;
    }
    ++o.kareler;
    o.son_anahtar = k->baslik.anahtar;
    const Mesaj alindi = mesaj::KareAlindi{k->baslik.sira};
    (void)co_await t.gonder(alindi);
  }
  const auto ayrilis = Saat::now();
  (void)co_await t.ayril();
  (void)co_await t.baglanti()->kapanis();
  o.kapanis_ms = ms(Saat::now() - ayrilis);
  co_return o;
}

}  // namespace

int main(int argc, char** argv) {
  const int oturumlar = argc > 1 ? std::atoi(argv[1]) : 10;
  const unsigned resimler = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 30;
  const bool hevc = argc > 3 ? std::strcmp(argv[3], "h264") != 0 : true;
  TabletBilgisi bilgi = ornek_tablet_bilgisi();
  bilgi.genislik = argc > 4 ? static_cast<std::uint32_t>(std::atoi(argv[4])) : 2732;
  bilgi.yukseklik = argc > 5 ? static_cast<std::uint32_t>(std::atoi(argv[5])) : 2048;
  bilgi.kodekler = {hevc ? Kodek::Hevc : Kodek::H264};

  unsetenv("DISPLAY");  // the simulated screen, whatever display the shell has
  OturumDuzeni d({.tasima = Tasima::Quic});
  auto fabrika = std::make_shared<ekranwin::EkranFabrikasi>(ekranwin::platform_ortami(std::string{}, nullptr),
                                                            std::nullopt, false);
  d.sunucu->fabrika.ile([&](auto& f) { f = fabrika; });
  auto tk = kimlik_uret();
  d.tani(tk);

  std::printf("%s %u×%u, %u resim/oturum | yük %.1f\n", hevc ? "HEVC" : "H.264", bilgi.genislik, bilgi.yukseklik,
              resimler, yuk());
  std::vector<double> kapanislar;
  for (int i = 1; i <= oturumlar; ++i) {
    auto o = d.calistir(oturum(d, tk, bilgi, resimler));
    if (!o.kabul || !o.hata.empty()) {
      std::printf("oturum %2d: %s (karar %.0f ms) | yük %.1f\n", i, o.kabul ? "kesildi" : "reddedildi", o.karar_ms,
                  yuk());
      std::printf("  %s\n", o.hata.c_str());
      continue;
    }
    kapanislar.push_back(o.kapanis_ms);
    std::printf("oturum %2d: kabul %.0f ms, %u resim (son %s), Ayril → kapanış %.0f ms | yük %.1f\n", i, o.karar_ms,
                o.kareler, o.son_anahtar ? "anahtar" : "öngörülü", o.kapanis_ms, yuk());
    std::fflush(stdout);
  }
  if (kapanislar.empty()) return 1;
  std::sort(kapanislar.begin(), kapanislar.end());
  const auto n = kapanislar.size();
  const double orta = n % 2 ? kapanislar[n / 2] : (kapanislar[n / 2 - 1] + kapanislar[n / 2]) / 2;
  std::printf("kapanış: ortanca %.0f ms, en az %.0f ms, en çok %.0f ms (%zu oturum)\n", orta, kapanislar.front(),
              kapanislar.back(), n);
}
