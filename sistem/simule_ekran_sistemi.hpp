#pragma once
// The display outputs of a simulated machine: its fixed screens and the outputs that virtual display
// devices add once started.
#include "sistem/ekran_sistemi.hpp"
#include "sistem/simule_makine.hpp"

namespace sistem {

// Works on the machine's state folder; holds only a reference to the machine, which must outlive it.
class SimuleEkranSistemi final : public EkranSistemi {
 public:
  explicit SimuleEkranSistemi(SimuleMakine& makine) : makine_(makine) {}

  ortak::Sonuc<std::vector<Cikis>> cikislar() override;
  std::pair<std::int32_t, std::int32_t> birincil_boyut() override;
  Dikdortgen sanal_masaustu() override;
  // Refused with the machine's set code when it has one; an unknown (or not yet shown) output is
  // KIP_HATALI_PARAMETRE; a virtual display takes only a size and rate from its settings file
  // (else KIP_GECERSIZ) and shows the change after the machine's mode delay.
  std::int32_t kip_degistir(std::u16string_view ad, const Kip& kip) override;

 private:
  SimuleMakine& makine_;
};

}  // namespace sistem
