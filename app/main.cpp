// The executable's entry: the install modes, the hand-off to a running copy, the hand-over to the
// elevated task, what an earlier copy's browser left in the data folder, then the application. A
// start that fails says so on standard error and, on a display, in a desktop notification.
//
// A test build (RAVEZ_DENEME_YAPISI, the executable dovuv-avuzora-vuve-deneme) also reads three
// variables that the shipped program never looks at: the single-instance port, so that test runs
// never take the program's own, whether root alone counts as elevated (tests run as root), and how
// long a browser window asked for may take until its page connects (milliseconds), so that a test
// need not wait the bridge's own half minute.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/host/platform.hpp"
#include "app/kabuk/giris.hpp"
#include "app/kabuk/olagan.hpp"
#include "masaustu/kopru.hpp"
#include "masaustu/kopru_uygulamasi.hpp"
#include "masaustu/pencere_acici.hpp"

int main(int argc, char** argv) {
  masaustu::kopru_surecini_hazirla();
  static const sistem::SistemOrtami ortam({});
  app::GirisAyari giris;
  giris.argumanlar.assign(argv, argv + argc);
  giris.veri = [] { return app::veri_klasorunu_belirle(ortam); };
  giris.hizmetler = app::makine_hizmetleri(ortam);
  giris.yonetici_mi = [] { return app::yonetici_mi(); };
  giris.baslatilamadi = app::baslatma_bildirici(ortam);
  std::optional<std::chrono::milliseconds> acilis_suresi;
#ifdef RAVEZ_DENEME_YAPISI
  if (const char* p = std::getenv("RAVEZ_DENEME_TEK_ORNEK_PORTU")) {
    std::string_view s(p);
    std::from_chars(s.data(), s.data() + s.size(), giris.tek_ornek_portu);
  }
  if (const char* k = std::getenv("RAVEZ_DENEME_KOK_YONETICI_DEGIL"); k && *k)
    giris.yonetici_mi = [] { return app::yonetici_mi(false); };
  if (const char* a = std::getenv("RAVEZ_DENEME_ACILIS_SURESI")) {
    std::string_view s(a);
    unsigned ms = 0;
    if (auto [son, ec] = std::from_chars(s.data(), s.data() + s.size(), ms); ec == std::errc{} && son == s.data() + s.size())
      acilis_suresi = std::chrono::milliseconds(ms);
  }
#endif
  bool kaynaklar_surdu = false;
  const int kod = app::giris(giris, [&](app::VeriKlasoru veri) {
    // The data folder is this copy's now: what an earlier copy's browser left in it goes before any
    // window of this one opens.
    if (auto k = veri.kabul_edilen()) masaustu::onceki_kopyadan_devral(masaustu::tarayici_klasoru(*k));
    auto ayar = app::olagan_ayar(argc, argv, std::move(veri), acilis_suresi);
    if (ayar.tek_ornek) ayar.tek_ornek->port = giris.tek_ornek_portu;
    ayar.host.yonetici_mi = giris.yonetici_mi;
    ayar.baslatilamadi = giris.baslatilamadi;
    ayar.kaynaklar_surerken = [&] { kaynaklar_surdu = true; };
    return app::calistir(std::move(ayar));
  });
  if (kaynaklar_surdu) {
    // A frame thread still inside its encoder would meet the statics it uses destroyed ("pure
    // virtual method called"): the process ends as it stands, its output written out.
    std::fflush(nullptr);
    std::_Exit(kod);
  }
  return kod;
}
