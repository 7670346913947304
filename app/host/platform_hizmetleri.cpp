#include "app/host/platform_hizmetleri.hpp"

#include <iostream>
#include <system_error>

#include "ekran-win/ekran_listesi.hpp"
#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ekran-win/sanal.hpp"
#include "ekran-win/x_panosu.hpp"

namespace app {

namespace fs = std::filesystem;

std::optional<fs::path> sanal_makine_klasoru(const sistem::Ortam& ortam, const std::optional<fs::path>& veri_klasoru) {
  // An empty variable is treated as unset. For example, "" with data folder "/v" gives
  // "/v/makine".
  if (auto d = ortam.degisken(sistem::SimuleMakine::ORTAM_DEGISKENI); d && !d->empty()) return fs::path(*d);
  if (veri_klasoru) return *veri_klasoru / "makine";
  return std::nullopt;
}

fs::path arac_klasoru() {
  std::error_code ec;
  auto ben = fs::read_symlink("/proc/self/exe", ec);
  // Never a folder relative to the working directory: without the executable the tools fail to start.
  if (ec || !ben.is_absolute()) return fs::path("/") / "araclar";
  return ben.parent_path() / "araclar";
}

PlatformHizmetleri::PlatformHizmetleri(fs::path makine_klasoru, const fs::path& araclar, const ortak::Saat& saat,
                                       sistem::Baglanti baglanti)
    : makine_(std::move(makine_klasoru), saat, baglanti),
      h_{aygitlar_, ekranlar_, calistirici_, ortam_, makine_.programlar(araclar), saat, std::cerr} {}

std::shared_ptr<sistem::Pano> platform_panosu(const sistem::Ortam& ortam) {
  auto gorunum = ortam.degisken("DISPLAY");
  // A set but empty DISPLAY gets the memory clipboard, the same as an unset one.
  if (gorunum && !gorunum->empty()) return std::make_shared<ekranwin::XPanosu>(ekranwin::XPanoAyari{.gorunum = *gorunum});
  return std::make_shared<sistem::BellekPanosu>();
}

std::shared_ptr<PlatformHizmetleri> makine_hizmetleri_kur(const sistem::Ortam& ortam,
                                                         const std::optional<fs::path>& veri_klasoru,
                                                         const ortak::Saat& saat) {
  auto makine = sanal_makine_klasoru(ortam, veri_klasoru);
  if (!makine) return nullptr;
  // True when the machine folder sits directly inside the data folder, as the "makine" path from
  // sanal_makine_klasoru does. Example: data "/v" and machine "/v/makine" give Izlenmez, so a link
  // there is not followed; a machine named elsewhere by the variable gives Izlenir.
  bool veride = veri_klasoru && makine->parent_path() == *veri_klasoru;
  return std::make_shared<PlatformHizmetleri>(*makine, arac_klasoru(), saat,
                                              veride ? sistem::Baglanti::Izlenmez : sistem::Baglanti::Izlenir);
}

PlatformKancalari platform_kancalari(std::shared_ptr<PlatformHizmetleri> hizmetler) {
  auto ortam = ekranwin::platform_ortami({}, hizmetler ? &hizmetler->hizmetler() : nullptr);
  // The capture platform points into the services: it keeps them alive for as long as it lives.
  auto sahip = std::make_shared<std::pair<std::shared_ptr<PlatformHizmetleri>, std::shared_ptr<ekranwin::KaynakOrtami>>>(
      hizmetler, ortam);
  // This is the aliasing constructor. The pointer shares ownership of the pair, which holds the
  // services and the original environment, but points at the environment, so every hook's copy
  // keeps both alive.
  ortam = std::shared_ptr<ekranwin::KaynakOrtami>(sahip, sahip->second.get());

  PlatformKancalari k;
  k.fabrika = [ortam] { return std::make_shared<ekranwin::EkranFabrikasi>(ortam, std::nullopt, true); };
  k.ekran_boyutu = [ortam]() -> std::pair<std::int32_t, std::int32_t> {
    // The first output marked primary gives the size. A failed list, or no primary output, gives
    // 0, 0.
    auto liste = ortam->yakalama->ekranlar();
    if (!liste) return {0, 0};
    for (auto& e : *liste)
      if (e.birincil) return {e.genislik, e.yukseklik};
    return {0, 0};
  };
  // Null services report no driver.
  k.surucu_kurulu_mu = [hizmetler] { return hizmetler && ekranwin::surucu_kurulu_mu(hizmetler->hizmetler()); };
  return k;
}

}  // namespace app
