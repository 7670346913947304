#pragma once
// Builds a session's frame source and input injector by display mode: extend (bring up the virtual
// display and capture it), mirror (capture an existing output) or touch pad (input only).
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "ekran-win/cogaltma.hpp"
#include "ekran-win/girdi_aygiti.hpp"
#include "ekran-win/kodlayici_aygiti.hpp"
#include "ekran-win/sanal_ekran_denetimi.hpp"
#include "ekran/kaynak.hpp"
#include "ortak/saat.hpp"

namespace ekranwin {

// The platform a factory works on. The owner keeps every part alive while sources made from it live.
struct KaynakOrtami {
  YakalamaSistemi* yakalama = nullptr;
  SanalEkranDenetimi* sanal = nullptr;  // null: no virtual display on this machine
  KodlayiciBulucu kodlayicilar = av_kodlayicilari;
  // The input device for a session; its virtual desktop spans the given outputs.
  std::function<ortak::Sonuc<std::unique_ptr<GirdiAygiti>>(const std::vector<EkranBilgisi>&)> girdi_aygiti;
  const ortak::Saat* saat = &ortak::SistemSaati::ortak();
  std::ostream* cikti = nullptr;  // where the capture line goes; null: standard output
};

ortak::Sonuc<ekran::KaynakCifti> kare_kaynagi_olustur(const KaynakOrtami& ortam,
                                                      const std::optional<std::string>& ekran_adi,
                                                      bool sanal_ekran, const ekran::EkranAyari& ekran,
                                                      const ekran::CihazAyari& cihaz, std::uint32_t baslangic_kbit);

// Made once by the host and shared by the sessions, which call it under their own lock.
class EkranFabrikasi final : public ekran::KaynakFabrikasi {
 public:
  // `ekran_adi`: the output to capture when no virtual display is used (none: the main screen);
  // `sanal_ekran`: whether extend mode may use the virtual display.
  EkranFabrikasi(std::shared_ptr<KaynakOrtami> ortam, std::optional<std::string> ekran_adi, bool sanal_ekran);
  ortak::Sonuc<ekran::KaynakCifti> olustur(const ekran::EkranAyari& ekran, const ekran::CihazAyari& cihaz,
                                           std::uint32_t baslangic_kbit) override;

 private:
  std::shared_ptr<KaynakOrtami> ortam_;
  std::optional<std::string> ekran_adi_;
  bool sanal_ekran_;
};

// This machine's platform. With an X display (`gorunum`, or DISPLAY when empty and set) capture and
// input go through it, the pen through a uinput tablet where /dev/uinput opens (else it is recorded,
// with one line on standard error), and extend mode shows the main screen. Without one the outputs of the system
// services `hizmetler` are captured as screens we draw (one 1920×1080 screen when none are given),
// input is recorded, and extend mode brings up their virtual display. `hizmetler` must outlive the
// factory.
std::shared_ptr<KaynakOrtami> platform_ortami(std::string gorunum = {}, const Hizmetler* hizmetler = nullptr);

// The rectangle that holds every output.
SanalMasaustu masaustu_siniri(const std::vector<EkranBilgisi>& ekranlar);

}  // namespace ekranwin
