#pragma once
// What a session needs from the display platform: encoded frames and a way to apply input.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ekran/ayar.hpp"
#include "ekran/mesaj.hpp"
#include "ortak/hata.hpp"

namespace ekran {

// One encoded access unit.
struct KodluPaket {
  std::vector<std::uint8_t> veri;  // Annex-B bytes
  std::uint64_t zaman_us = 0;      // capture time, Unix microseconds
  bool anahtar = false;            // key frame
  bool ek = false;                 // always false from this host
};

// Owned by the session's frame thread; called from that thread only.
class KareKaynagi {
 public:
  virtual ~KareKaynagi() = default;
  // The next packet within `zaman_asimi`, or none. Under congestion (`tikanik`) new images are kept
  // but not encoded unless a key frame is pending.
  virtual ortak::Sonuc<std::optional<KodluPaket>> sonraki_kare(std::chrono::nanoseconds zaman_asimi,
                                                                bool tikanik) = 0;
  virtual void anahtar_kare_iste() = 0;
  virtual void bit_hizi_ayarla(std::uint32_t kbit_s) = 0;
};

// The injector's answer to one input event: a two-valued kind and a value.
struct GirdiYanitiDegeri {
  std::uint8_t tur = 0;
  std::uint16_t deger = 0;
};

// Owned by the session task.
class GirdiEnjektoru {
 public:
  virtual ~GirdiEnjektoru() = default;
  virtual std::optional<GirdiYanitiDegeri> uygula(const Girdi& girdi) = 0;
};

struct KaynakCifti {
  std::unique_ptr<KareKaynagi> kaynak;
  std::unique_ptr<GirdiEnjektoru> enjektor;
};

// Made once by the host and shared by every session (the session server keeps it under a mutex).
class KaynakFabrikasi {
 public:
  virtual ~KaynakFabrikasi() = default;
  virtual ortak::Sonuc<KaynakCifti> olustur(const EkranAyari& ekran, const CihazAyari& cihaz,
                                            std::uint32_t baslangic_kbit) = 0;
};

}  // namespace ekran
