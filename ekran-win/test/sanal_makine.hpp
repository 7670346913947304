#pragma once
// A fresh simulated machine in a folder of its own, with the display platform's services wired to it
// through the recording wrappers, the real process runner with the stand-in tools, a fake clock that
// the machine and the logic share, and a captured standard error.
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "ekran-win/hizmetler.hpp"
#include "ekran-win/test/kayitli.hpp"
#include "ortak/saat.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/simule_aygit_agaci.hpp"
#include "sistem/simule_ekran_sistemi.hpp"
#include "sistem/simule_makine.hpp"
#include "sistem/test/arac_klasoru.hpp"

namespace ekranwin::test {

using ortak::test::GeciciKlasor;
using sistem::test::arac_klasoru;

// Writes a vdd folder with the four driver files (placeholder contents) and returns it.
std::filesystem::path vdd_klasoru_yaz(const std::filesystem::path& yer);

struct SanalMakine {
  SanalMakine();

  GeciciKlasor klasor;
  ortak::SahteSaat saat;
  sistem::SimuleMakine makine{klasor.yol() / "makine", saat};
  sistem::SimuleAygitAgaci aygit_agaci{makine};
  sistem::SimuleEkranSistemi ekran_sistemi{makine};
  sistem::SurecCalistirici surec;
  Kayit kayit;
  KayitliAygitAgaci aygitlar{aygit_agaci, kayit};
  KayitliEkranSistemi ekranlar{ekran_sistemi, kayit};
  KayitliCalistirici calistirici{surec, kayit};
  SabitOrtam ortam;
  std::ostringstream hata_akisi;
  Hizmetler h{aygitlar, ekranlar, calistirici, ortam, makine.programlar(arac_klasoru()), saat, hata_akisi};
  std::filesystem::path vdd;

  sistem::MakineDurumu durum();
  void degistir(const std::function<void(sistem::MakineDurumu&)>& f);
  // The local path of the driver folder.
  std::filesystem::path surucu_klasoru();
  // The virtual display device, once made.
  std::optional<sistem::SimAygit> sanal_aygit();
};

}  // namespace ekranwin::test
