#pragma once
// Encoding one picture at a time through an asynchronous encoder, with bounded waits: at most 50 ms
// for an input request and 40 ms for output. Output that comes later is returned by a later call.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ekran-win/kodlayici_aygiti.hpp"
#include "ekran/kaynak.hpp"
#include "ortak/hata.hpp"
#include "ortak/saat.hpp"

namespace ekranwin {

// Owned by the frame source; used by its frame thread only.
struct Kodlayici {
  std::deque<ekran::KodluPaket> kuyruk;
  std::vector<std::uint8_t> sira_basligi;  // cached once from the first key frame that lacks one
  std::string ad;
  std::unique_ptr<KodlayiciAygiti> aygit;
  std::uint32_t fps = 1;
  std::uint32_t girdi_hakki = 0;  // input requests announced and not yet answered
  bool hevc = false;
  const ortak::Saat* saat = &ortak::SistemSaati::ortak();  // the bounded waits sleep on it
};

// Opens the first encoder of the list that opens for this stream.
// Errors: "{H.264|HEVC} donanım kodlayıcısı yok" (an empty list), else the last encoder's refusal.
ortak::Sonuc<Kodlayici> kodlayici_kur(const KodlayiciBulucu& bulucu, bool hevc, std::uint32_t genislik,
                                      std::uint32_t yukseklik, std::uint32_t fps, std::uint32_t kbit_s,
                                      const ortak::Saat& saat = ortak::SistemSaati::ortak());

// Submits one picture (sample time in microseconds) and returns every packet drained, oldest first.
ortak::Sonuc<std::vector<ekran::KodluPaket>> kodla(Kodlayici& k, const Nv12Doku& resim, std::uint64_t zaman_us);

// Handles one pending event; false when there was none.
ortak::Sonuc<bool> kodlayici_olay_isle(Kodlayici& k);

void kodek_degeri_yaz(KodlayiciAygiti& a, KodekOzelligi ozellik, std::uint32_t deger);

// Whether Annex-B data carries a sequence parameter set (HEVC: a video or sequence parameter set).
bool parametre_kumesi_var_mi(std::span<const std::uint8_t> veri, bool hevc);

// kbit/s as bit/s; saturates at the 32-bit maximum.
std::uint32_t bit_hizi(std::uint32_t kbit_s);

}  // namespace ekranwin
