#pragma once
// Input that is recorded instead of injected: where no display takes it, and for the pen, which no
// display here can take.
#include <vector>

#include "ekran-win/girdi_aygiti.hpp"
#include "sistem/ekran_sistemi.hpp"

namespace ekranwin {

// The synthetic pen: keeps every sample it is given while the device exists.
struct KalemKaydi {
  bool aygit_var = false;
  int aygit_olusturma = 0;
  std::vector<KalemOrnegi> ornekler;

  bool olustur() {
    aygit_var = true;
    ++aygit_olusturma;
    return true;
  }
  bool gonder(const KalemOrnegi& o) {
    if (!aygit_var) return false;
    ornekler.push_back(o);
    return true;
  }
};

class GirdiKaydi final : public GirdiAygiti {
 public:
  // A desktop that stays as given, with outputs it does not know.
  explicit GirdiKaydi(SanalMasaustu masaustu) : masaustu_(masaustu) {}
  // The desktop of a display system, read at every event; the system must outlive the recorder.
  explicit GirdiKaydi(sistem::EkranSistemi& ekranlar) : ekranlar_(&ekranlar) {}

  SanalMasaustu sanal_masaustu() override;
  std::optional<EkranBilgisi> ekran(const std::string& ad) override;
  void fare_gonder(std::span<const FareGirdisi> g) override { fare.emplace_back(g.begin(), g.end()); }
  void klavye_gonder(const KlavyeGirdisi& g) override { klavye.push_back(g); }
  bool kalem_aygiti_olustur() override { return kalem.olustur(); }
  bool kalem_gonder(const KalemOrnegi& o) override { return kalem.gonder(o); }
  void kalem_aygiti_birak() override { kalem.aygit_var = false; }

  std::vector<std::vector<FareGirdisi>> fare;  // one entry per send, as sent together
  std::vector<KlavyeGirdisi> klavye;
  KalemKaydi kalem;

 private:
  SanalMasaustu masaustu_;
  sistem::EkranSistemi* ekranlar_ = nullptr;
};

}  // namespace ekranwin
