#pragma once
// Input that is recorded instead of injected: where no display takes it, and for the pen, which no
// display here can take.
#include <vector>

#include "ekran-win/girdi_aygiti.hpp"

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
  explicit GirdiKaydi(SanalMasaustu masaustu) : masaustu_(masaustu) {}

  SanalMasaustu sanal_masaustu() override { return masaustu_; }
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
};

}  // namespace ekranwin
