#include "ekran-win/ekran_kaynagi.hpp"

#include <algorithm>

namespace ekranwin {

std::uint32_t yakalama_beklemesi(std::chrono::nanoseconds zaman_asimi) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(zaman_asimi).count();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 1, 100));
}

EkranKaynagi::EkranKaynagi(Yakalayici yakalayici, Nv12Donusturucu donusturucu, Kodlayici kodlayici,
                           SanalEkranDenetimi* sanal, const ortak::Saat& saat)
    : yakalayici_(std::move(yakalayici)),
      donusturucu_(std::move(donusturucu)),
      kodlayici_(std::move(kodlayici)),
      saat_(saat),
      baslangic_(saat.monoton()),
      sanal_(sanal) {}

EkranKaynagi::~EkranKaynagi() {
  if (sanal_) (void)sanal_->sanal_ekran_etkinlestir(false);
}

void EkranKaynagi::bit_hizi_ayarla(std::uint32_t kbit_s) {
  kodek_degeri_yaz(*kodlayici_.aygit, KodekOzelligi::OrtalamaBitHizi, bit_hizi(kbit_s));
}

ortak::Sonuc<std::optional<ekran::KodluPaket>> EkranKaynagi::sonraki_kare(std::chrono::nanoseconds zaman_asimi,
                                                                          bool tikanik) {
  using Paket = std::optional<ekran::KodluPaket>;
  auto sirayi_ver = [&]() -> Paket {
    if (kuyruk_.empty()) return std::nullopt;
    auto p = std::move(kuyruk_.front());
    kuyruk_.pop_front();
    return p;
  };
  if (!kuyruk_.empty()) return sirayi_ver();

  auto kare = kare_yakala(yakalayici_, yakalama_beklemesi(zaman_asimi));
  if (!kare) return ortak::hata(kare.error());
  // The capture time: conversion and encoding below are part of the latency the peer measures.
  const std::uint64_t duvar_us = saat_.unix_us();
  const auto gecen = std::chrono::duration_cast<std::chrono::microseconds>(saat_.monoton() - baslangic_).count();
  if (*kare) {
    donusmemis_.ekle((*kare)->degisen);
    // Under congestion new images are kept but not encoded, unless a key frame is owed.
    if (tikanik && !anahtar_bekliyor_) return Paket{};
  } else if (!anahtar_bekliyor_ || !yakalayici_.goruntu) {
    return Paket{};
  }
  // Otherwise the last image is encoded again, so a key-frame request is honoured on a still screen.

  if (anahtar_bekliyor_) {
    anahtar_bekliyor_ = false;
    kodek_degeri_yaz(*kodlayici_.aygit, KodekOzelligi::AnahtarKareZorla, 1);
  }
  // Straight from the capture's image, which holds the latest desktop with the pointer.
  auto nv12 = nv12_donustur(donusturucu_, yakalayici_.goruntu->gorunum(), donusmemis_);
  if (!nv12) return ortak::hata(nv12.error());
  donusmemis_.temizle();
  auto paketler = kodla(kodlayici_, **nv12, gecen < 0 ? 0 : static_cast<std::uint64_t>(gecen));
  if (!paketler) return ortak::hata(paketler.error());
  // Packets of earlier pictures drained now carry this capture time too.
  for (auto& p : *paketler) {
    p.zaman_us = duvar_us;
    kuyruk_.push_back(std::move(p));
  }
  return sirayi_ver();
}

ortak::Sonuc<std::optional<ekran::KodluPaket>> BosKaynak::sonraki_kare(std::chrono::nanoseconds zaman_asimi, bool) {
  saat_.uyu(zaman_asimi);
  return std::optional<ekran::KodluPaket>{};
}

}  // namespace ekranwin
