#pragma once
// The process's entry, in its fixed order: the install modes (`--kur`, `--kaldir`, only as the first
// argument), the hand-off to a copy already running, the hand-over to the elevated scheduled task
// when this process is not elevated, and finally the application.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/host/platform_hizmetleri.hpp"
#include "app/host/veri_kilidi.hpp"
#include "app/kabuk/tek_ornek.hpp"
#include "ortak/hata.hpp"
#include "ortak/saat.hpp"
#include "sistem/ortam.hpp"

namespace app {

struct KurulumSonucu {
  bool islendi = false;
  int kod = 0;
  bool operator==(const KurulumSonucu&) const = default;
};

// The display platform's services over the simulated machine the host uses (RAVEZ_SANAL_MAKINE,
// else "makine" in the data folder as decided at start). Error: the data folder's refusal when there
// is no machine folder.
using HizmetKurucu = std::function<ortak::Sonuc<std::shared_ptr<PlatformHizmetleri>>(const VeriKlasoru&)>;
HizmetKurucu makine_hizmetleri(const sistem::Ortam& ortam);

// How long a start whose data folder another copy holds keeps trying, and how often.
inline constexpr std::chrono::milliseconds KILIT_BEKLEMESI{10'000};
inline constexpr std::chrono::milliseconds KILIT_ARALIGI{100};

// The running executable's path. Error: the system's text.
ortak::Sonuc<std::filesystem::path> calisan_program();

struct GirisAyari {
  std::vector<std::string> argumanlar;  // the program path first
  // Decides the data folder (opened and judged, not locked); once, before anything else.
  std::function<VeriKlasoru()> veri;
  HizmetKurucu hizmetler;
  std::function<ortak::Sonuc<std::filesystem::path>()> program_yolu = calisan_program;
  std::uint16_t tek_ornek_portu = TEK_ORNEK_PORTU;
  // Whose listener on that port a request is handed to, and how its owner is found (see
  // IletimAyari).
  uid_t kullanici = ::geteuid();
  DinleyiciSahibi dinleyici_sahibi;
  std::function<bool()> yonetici_mi;
  std::ostream* hata_akisi = nullptr;  // standard error when none
  // Tells a desktop user, beside the line on standard error, why the start failed (the cause);
  // none: standard error alone.
  std::function<void(const std::string&)> baslatilamadi;
  // The waits of a start whose data folder is in use: the clock and the pause between tries.
  const ortak::Saat* saat = &ortak::SistemSaati::ortak();
  std::function<void(std::chrono::milliseconds)> uyu;  // real time when not given
};

// `--kaldir`: both tasks deleted (failures dropped), then the driver removed. `--kur`: the
// driver installed from the folder "vdd" beside the executable when it is not installed yet, then
// both tasks created with the logon task enabled; a machine whose devices cannot be read is refused
// with nothing written. Any other first argument, or none: not handled.
// A failure writes one line, the switch, ": " and the error's text, and gives exit code 1. The
// machine is the one of the data folder `veri` (its lock is not needed: a running copy may hold it).
KurulumSonucu kurulum_modu(const GirisAyari& ayar, const VeriKlasoru& veri);

// Queries the on-demand elevated task and, when it exists, asks the scheduler to run it; true only
// when both succeed.
bool gorevle_baslat(const ekranwin::Hizmetler& h);

// The start sequence: the data folder decided; the install modes; the hand-off to a running copy;
// the data folder's lock; the hand-over to the elevated task when not elevated; the application,
// which `calistir` runs with the data folder (held locked, or refused) and returns when it ends.
//
// When another copy holds the data folder, the start tries for up to KILIT_BEKLEMESI, every
// KILIT_ARALIGI, both the hand-off and the lock: a hand-off ends it with 0, the lock starts it as
// usual, and otherwise it writes one line, "veri klasörü kullanılamıyor ({yol}): başka bir Ravez
// Oduvavi kullanıyor", tells `baslatilamadi` and ends with 1, having read and written nothing in
// the folder.
//
// When the single-instance port is held by another user's program (or its owner cannot be asked),
// at the first hand-off or while the lock is awaited, the start writes one line, "Ravez Oduvavi
// başlatılamadı: {neden}", tells `baslatilamadi` the cause and ends with 1: the copy of this
// computer is someone else's, and nothing is handed to it.
//
// The process's exit code: the install mode's, 0 after a hand-off or a hand-over, 1 when the data
// folder stayed in use or the single-instance port is another user's, else that of `calistir`.
int giris(const GirisAyari& ayar, const std::function<int(VeriKlasoru)>& calistir);

}  // namespace app
