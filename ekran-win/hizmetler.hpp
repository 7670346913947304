#pragma once
// The operating-system services the display platform runs on, handed to every call.
#include <ostream>

#include "ortak/saat.hpp"
#include "sistem/aygit_agaci.hpp"
#include "sistem/calistirici.hpp"
#include "sistem/ekran_sistemi.hpp"
#include "sistem/ortam.hpp"

namespace ekranwin {

// The caller owns every service and keeps it alive while a call that was given it runs.
struct Hizmetler {
  sistem::AygitAgaci& aygitlar;
  sistem::EkranSistemi& ekranlar;
  sistem::Calistirici& calistirici;
  const sistem::Ortam& ortam;
  sistem::ProgramTablosu programlar;
  const ortak::Saat& saat;  // every wait and poll sleeps on it
  std::ostream& hata_akisi;  // the process's standard error
};

}  // namespace ekranwin
