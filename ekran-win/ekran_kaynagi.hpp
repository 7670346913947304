#pragma once
// The frame sources: capture, NV12 conversion and encoding joined behind sonraki_kare, and the empty
// source of touch-pad mode.
#include <chrono>
#include <deque>
#include <memory>

#include "ekran-win/kodlama.hpp"
#include "ekran-win/nv12.hpp"
#include "ekran-win/sanal_ekran_denetimi.hpp"
#include "ekran-win/yakalama.hpp"
#include "ekran/kaynak.hpp"
#include "ortak/saat.hpp"

namespace ekranwin {

// Moved to the session's frame thread and used there only. Dropping it switches off the virtual display
// it brought up, then releases capture, converter and encoder.
class EkranKaynagi final : public ekran::KareKaynagi {
 public:
  // `sanal`: the virtual display this source enabled, or null.
  EkranKaynagi(Yakalayici yakalayici, Nv12Donusturucu donusturucu, Kodlayici kodlayici, SanalEkranDenetimi* sanal,
               const ortak::Saat& saat);
  ~EkranKaynagi() override;

  ortak::Sonuc<std::optional<ekran::KodluPaket>> sonraki_kare(std::chrono::nanoseconds zaman_asimi,
                                                               bool tikanik) override;
  void anahtar_kare_iste() override { anahtar_bekliyor_ = true; }
  void bit_hizi_ayarla(std::uint32_t kbit_s) override;

  bool anahtar_bekliyor() const { return anahtar_bekliyor_; }

 private:
  Yakalayici yakalayici_;
  Nv12Donusturucu donusturucu_;
  Kodlayici kodlayici_;
  std::deque<ekran::KodluPaket> kuyruk_;
  const ortak::Saat& saat_;
  ortak::MonotonZaman baslangic_;
  // The rows captured but not yet converted: images kept under congestion are converted later.
  SatirKumesi donusmemis_;
  bool anahtar_bekliyor_ = true;  // the first encoded picture is a key frame
  SanalEkranDenetimi* sanal_;
};

// Touch-pad mode: no picture at all.
class BosKaynak final : public ekran::KareKaynagi {
 public:
  explicit BosKaynak(const ortak::Saat& saat = ortak::SistemSaati::ortak()) : saat_(saat) {}
  ortak::Sonuc<std::optional<ekran::KodluPaket>> sonraki_kare(std::chrono::nanoseconds zaman_asimi, bool) override;
  void anahtar_kare_iste() override {}
  void bit_hizi_ayarla(std::uint32_t) override {}

 private:
  const ortak::Saat& saat_;
};

// The capture wait for a time-out: whole milliseconds, at least 1 and at most 100.
std::uint32_t yakalama_beklemesi(std::chrono::nanoseconds zaman_asimi);

}  // namespace ekranwin
