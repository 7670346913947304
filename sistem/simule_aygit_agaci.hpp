#pragma once
// The device tree of a simulated machine.
#include "sistem/aygit_agaci.hpp"
#include "sistem/simule_makine.hpp"

namespace sistem {

// Works on the machine's state folder; holds only a reference to the machine, which must outlive it.
class SimuleAygitAgaci final : public AygitAgaci {
 public:
  explicit SimuleAygitAgaci(SimuleMakine& makine) : makine_(makine) {}

  ortak::Sonuc<std::vector<AygitKaydi>> ekran_aygitlari() override;
  ortak::Sonuc<> etkinlestir(std::string_view kimlik, bool ac) override;
  ortak::Sonuc<> kok_aygit_olustur(std::string_view ad, std::string_view aciklama,
                                   std::u16string_view donanim_kimligi) override;
  ortak::Sonuc<> surucu_guncelle(std::string_view donanim_kimligi, std::string_view inf_yolu) override;
  ortak::Sonuc<> kaldir(std::string_view kimlik) override;

 private:
  SimuleMakine& makine_;
};

}  // namespace sistem
