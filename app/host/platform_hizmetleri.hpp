#pragma once
// This process's display platform: the services of its simulated machine and, over them, the
// host's platform hooks (the main screen's size, whether the virtual display driver is installed,
// the frame-source factory), so that every caller of the host gets the real ones.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "ekran-win/hizmetler.hpp"
#include "ekran/kaynak.hpp"
#include "ortak/saat.hpp"
#include "sistem/calistirici.hpp"
#include "sistem/ortam.hpp"
#include "sistem/pano.hpp"
#include "sistem/simule_aygit_agaci.hpp"
#include "sistem/simule_ekran_sistemi.hpp"
#include "sistem/simule_makine.hpp"

namespace app {

// The simulated machine's state folder: the one RAVEZ_SANAL_MAKINE names (as for the stand-in
// tools), else "makine" inside the data folder; none when neither is known. `veri_klasoru` is the
// data folder only when it was accepted, by the path it was judged on (VeriKlasoru::kabul_edilen):
// nothing inside a refused one is used.
std::optional<std::filesystem::path> sanal_makine_klasoru(const sistem::Ortam& ortam,
                                                          const std::optional<std::filesystem::path>& veri_klasoru);

// The stand-in tools built beside the running executable, in its folder "araclar".
std::filesystem::path arac_klasoru();

// The display platform's services over one simulated machine as the program runs them: the
// machine's device tree and outputs, the process runner with the stand-in tools, the process's
// environment with the machine's drives, `saat` for every wait, standard error. Holds no open
// file; shared by every hook and factory made from it, which keep it alive.
class PlatformHizmetleri {
 public:
  PlatformHizmetleri(std::filesystem::path makine_klasoru, const std::filesystem::path& araclar,
                     const ortak::Saat& saat, sistem::Baglanti baglanti = sistem::Baglanti::Izlenir);
  PlatformHizmetleri(const PlatformHizmetleri&) = delete;
  PlatformHizmetleri& operator=(const PlatformHizmetleri&) = delete;

  const ekranwin::Hizmetler& hizmetler() const { return h_; }

 private:
  sistem::SimuleMakine makine_;
  sistem::SimuleAygitAgaci aygitlar_{makine_};
  sistem::SimuleEkranSistemi ekranlar_{makine_};
  sistem::SurecCalistirici calistirici_;
  sistem::SistemOrtami ortam_{&makine_};
  ekranwin::Hizmetler h_;
};

// The services over the machine of sanal_makine_klasoru; none when there is no machine folder (the
// platform then has a fresh machine's screen and no driver, tasks or state on disk). A machine inside
// the data folder is not followed through a link.
std::shared_ptr<PlatformHizmetleri> makine_hizmetleri_kur(const sistem::Ortam& ortam,
                                                         const std::optional<std::filesystem::path>& veri_klasoru,
                                                         const ortak::Saat& saat);

// What the host asks of the display platform.
struct PlatformKancalari {
  // The factory for the session server: no output chosen by name, extend mode on the virtual
  // display.
  std::function<std::shared_ptr<ekran::KaynakFabrikasi>()> fabrika;
  // Width and height of the main screen now; 0, 0 when it cannot be told.
  std::function<std::pair<std::int32_t, std::int32_t>()> ekran_boyutu;
  // Whether the virtual display driver is installed.
  std::function<bool()> surucu_kurulu_mu;
};

// This machine's clipboard: the X display's CLIPBOARD selection when DISPLAY (in `ortam`) names a
// display, else a clipboard held in memory.
std::shared_ptr<sistem::Pano> platform_panosu(const sistem::Ortam& ortam);

// The hooks over `hizmetler`. With an X display (DISPLAY) capture, input and the main screen are
// the X display's; without one they are the simulated machine's outputs, and extend mode brings
// up its virtual display. The driver's state is always the simulated machine's. Without services
// (no machine folder) there is one drawn 1920×1080 screen and no driver.
PlatformKancalari platform_kancalari(std::shared_ptr<PlatformHizmetleri> hizmetler);

}  // namespace app
