#pragma once
// What the frame-source factory needs of the virtual display: whether its driver is installed, the
// bring-up for a session, and switching it off again.
#include <cstdint>
#include <memory>
#include <optional>

#include "ekran-win/ekran_listesi.hpp"
#include "ekran-win/hizmetler.hpp"
#include "ekran/turler.hpp"
#include "ortak/hata.hpp"

namespace ekranwin {

class SanalEkranDenetimi {
 public:
  virtual ~SanalEkranDenetimi() = default;
  virtual bool surucu_kurulu_mu() = 0;
  // The virtual monitor, up beside the main screen at the stream's size and rate.
  virtual ortak::Sonuc<EkranBilgisi> sanal_ekrani_hazirla(std::uint32_t genislik, std::uint32_t yukseklik,
                                                          std::uint32_t hz, ekran::Yerlesim yerlesim,
                                                          std::optional<std::uint16_t> kayma) = 0;
  virtual ortak::Sonuc<void> sanal_ekran_etkinlestir(bool ac) = 0;
};

// The virtual display driver on the given services; they must outlive the result.
std::unique_ptr<SanalEkranDenetimi> sanal_ekran_denetimi(const Hizmetler& h);

}  // namespace ekranwin
