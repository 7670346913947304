// The simulated machine lives in its folder, not in a process: what one process installs, the next
// one sees, and what that one removes is gone for the first.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ekran-win/gorev.hpp"
#include "ekran-win/sanal.hpp"
#include "ekran-win/test/sanal_makine.hpp"
#include "sistem/simule_aygit_agaci.hpp"
#include "sistem/simule_ekran_sistemi.hpp"

using namespace ekranwin;
using namespace ekranwin::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* MAKINE_DEGISKENI = "RAVEZ_TEST_MAKINESI";

// The services as a freshly started program builds them over the machine in `klasor`.
struct TazeProgram {
  explicit TazeProgram(const fs::path& klasor) : makine(klasor) {}
  sistem::SimuleMakine makine;
  sistem::SimuleAygitAgaci aygitlar{makine};
  sistem::SimuleEkranSistemi ekranlar{makine};
  sistem::SurecCalistirici calistirici;
  sistem::SistemOrtami ortam{&makine};
  Hizmetler h{aygitlar, ekranlar, calistirici, ortam, makine.programlar(arac_klasoru()),
              ortak::SistemSaati::ortak(), std::cerr};

  bool driver_paketi_var() {
    auto r = calistirici.calistir(h.programlar.pnputil, std::vector<std::string>{"/enum-drivers"}, false);
    return r && !silinecek_paketler(r->cikti).empty();
  }
};

}  // namespace

// Run only by CaprazSurec.KurVeKaldir, in a process of its own.
TEST(CaprazSurec, CocukSurec) {
  const char* klasor = std::getenv(MAKINE_DEGISKENI);
  if (!klasor) GTEST_SKIP() << "CaprazSurec.KurVeKaldir çalıştırır";
  TazeProgram p(klasor);
  EXPECT_TRUE(surucu_kurulu_mu(p.h));
  EXPECT_TRUE(yonetici_gorevi_var_mi(p.h));
  EXPECT_TRUE(giris_gorevi_etkin_mi(p.h));
  EXPECT_TRUE(p.driver_paketi_var());
  EXPECT_TRUE(fs::exists(p.ortam.yerel_yol(SURUCU_KLASORU) / "MttVDD.dll"));

  ASSERT_TRUE(surucu_kaldir(p.h));
  gorevleri_sil(p.h);
}

TEST(CaprazSurec, KurVeKaldir) {
  GeciciKlasor k;
  auto makine = k.yol() / "makine";
  auto vdd = vdd_klasoru_yaz(k.yol());
  {
    TazeProgram p(makine);
    ASSERT_TRUE(surucu_kur(p.h, vdd));
    ASSERT_TRUE(gorevleri_kur(p.h, "/opt/ravez/ravez-oduvavi", true));
  }

  sistem::SurecCalistirici c;
  sistem::Program ben{fs::read_symlink("/proc/self/exe"), {{MAKINE_DEGISKENI, makine.string()}}};
  auto r = c.calistir(ben, std::vector<std::string>{"--gtest_filter=CaprazSurec.CocukSurec"}, false);
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(r->cikis_kodu, 0) << r->cikti;
  EXPECT_NE(r->cikti.find("[  PASSED  ] 1 test"), std::string::npos) << r->cikti;

  TazeProgram p(makine);
  EXPECT_FALSE(surucu_kurulu_mu(p.h));
  EXPECT_FALSE(yonetici_gorevi_var_mi(p.h));
  EXPECT_FALSE(giris_gorevi_etkin_mi(p.h));
  EXPECT_FALSE(p.driver_paketi_var());
  EXPECT_FALSE(fs::exists(p.ortam.yerel_yol(SURUCU_KLASORU)));
  auto d = p.makine.oku();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->gorevler.empty());
  EXPECT_TRUE(d->paketler.empty());
}
