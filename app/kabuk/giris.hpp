#pragma once
// The process's entry, in its fixed order: the install modes (`--kur`, `--kaldir`, only as the first
// argument), the hand-off to a copy already running, the hand-over to the elevated scheduled task
// when this process is not elevated, and finally the application.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/kabuk/tek_ornek.hpp"
#include "app/platform_hizmetleri.hpp"
#include "ortak/hata.hpp"
#include "sistem/ortam.hpp"

namespace app {

struct KurulumSonucu {
  bool islendi = false;
  int kod = 0;
  bool operator==(const KurulumSonucu&) const = default;
};

// The display platform's services over the simulated machine the host uses (RAVEZ_SANAL_MAKINE,
// else "makine" in the data folder, which is made owner-only when missing). Error: the data
// folder's when neither can be found.
using HizmetKurucu = std::function<ortak::Sonuc<std::shared_ptr<PlatformHizmetleri>>()>;
HizmetKurucu makine_hizmetleri(const sistem::Ortam& ortam);

// The running executable's path. Error: the system's text.
ortak::Sonuc<std::filesystem::path> calisan_program();

struct GirisAyari {
  std::vector<std::string> argumanlar;  // the program path first
  HizmetKurucu hizmetler;
  std::function<ortak::Sonuc<std::filesystem::path>()> program_yolu = calisan_program;
  std::uint16_t tek_ornek_portu = TEK_ORNEK_PORTU;
  std::function<bool()> yonetici_mi;
  std::ostream* hata_akisi = nullptr;  // standard error when none
};

// `--kaldir`: both tasks deleted (failures dropped), then the driver removed. `--kur`: the
// driver installed from the folder "vdd" beside the executable when it is not installed yet, then
// both tasks created with the logon task enabled. Any other first argument, or none: not handled.
// A failure writes one line, the switch, ": " and the error's text, and gives exit code 1.
KurulumSonucu kurulum_modu(const GirisAyari& ayar);

// Queries the on-demand elevated task and, when it exists, asks the scheduler to run it; true only
// when both succeed.
bool gorevle_baslat(const ekranwin::Hizmetler& h);

// The start sequence; `calistir` runs the application (it returns when that ends). The process's
// exit code: the install mode's, 0 after a hand-off or a hand-over, else that of `calistir`.
int giris(const GirisAyari& ayar, const std::function<int()>& calistir);

}  // namespace app
