#pragma once
// Windows by label: what a window is made with, what the registry knows of it, its two events, and
// the handle through which the shell works on it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ortak/hata.hpp"

namespace masaustu {

// Logical pixels (physical ones divided by the scale factor).
struct MantiksalBoyut {
  double genislik = 0;
  double yukseklik = 0;
  bool operator==(const MantiksalBoyut&) const = default;
};

struct FizikselKonum {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const FizikselKonum&) const = default;
};

struct FizikselBoyut {
  std::uint32_t genislik = 0;
  std::uint32_t yukseklik = 0;
  bool operator==(const FizikselBoyut&) const = default;
};

struct FizikselDikdortgen {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t genislik = 0;
  std::uint32_t yukseklik = 0;
  bool icerir(double px, double py) const;
  bool operator==(const FizikselDikdortgen&) const = default;
};

// A display as the windows see it: its area, its work area (without panels) and scale factor.
struct Monitor {
  FizikselDikdortgen alan;
  FizikselDikdortgen calisma_alani;
  double olcek = 1.0;
  bool operator==(const Monitor&) const = default;
};

struct PencereAyari {
  std::string etiket;  // unique among the open windows
  std::string baslik;
  MantiksalBoyut boyut{800, 600};
  std::optional<MantiksalBoyut> en_az;
  bool boyutlanir = true;
  bool kucultulur = true;
  bool buyutulur = true;
  bool gorunur = true;  // false: created hidden
  bool saydam = false;
  bool cercevesiz = false;
  bool hep_ustte = false;
  bool odaklanir = true;  // takes the focus when it is created visible
  bool gorev_cubugunda = true;
  bool golge = true;
  // Its page on an address of its own: the browser keeps zoom per host, so another window's zoom
  // does not reach it.
  bool ayri_yakinlastirma = false;
  bool operator==(const PencereAyari&) const = default;
};

// The registry's record of one window: the truth that the shell and the tests observe.
struct PencereDurumu {
  std::uint64_t kimlik = 0;  // unique for the life of the process; a new window never reuses one
  PencereAyari ayar;
  MantiksalBoyut boyut;                // its size now
  std::optional<FizikselKonum> konum;  // none: where the system puts it
  double olcek = 1.0;
  bool gorunur = false;
  bool odakta = false;
  bool kucultulmus = false;
  bool buyutulmus = false;
  bool operator==(const PencereDurumu&) const = default;
};

// The window events: the focus moved to or from the window, the window is gone, or its size
// changed.
struct PencereOlayi {
  enum class Tur { Odak, Yikildi, Boyut };
  Tur tur = Tur::Odak;
  bool odakta = false;  // for Odak
  bool operator==(const PencereOlayi&) const = default;
};

class PencereKaydi;

// A handle of one window, cheap to copy, usable from any thread. Once the window is destroyed every
// operation fails with "pencere kapandı" (a later window with the same label is another window).
class Pencere {
 public:
  Pencere(std::shared_ptr<PencereKaydi> kayit, std::uint64_t kimlik, std::string etiket);

  const std::string& etiket() const { return etiket_; }
  std::uint64_t kimlik() const { return kimlik_; }

  ortak::Sonuc<PencereDurumu> durum() const;
  ortak::Sonuc<bool> gorunur_mu() const;
  ortak::Sonuc<double> olcek() const;
  // Outer size in physical pixels.
  ortak::Sonuc<FizikselBoyut> dis_boyut() const;

  ortak::Sonuc<> goster() const;
  ortak::Sonuc<> gizle() const;
  ortak::Sonuc<> odakla() const;
  ortak::Sonuc<> kucultmeyi_kaldir() const;
  ortak::Sonuc<> konum_ayarla(FizikselKonum konum) const;
  ortak::Sonuc<> boyut_ayarla(MantiksalBoyut boyut) const;
  ortak::Sonuc<> buyutmeyi_degistir() const;
  ortak::Sonuc<> surukle() const;
  // Destroys the window.
  ortak::Sonuc<> kapat() const;

  bool operator==(const Pencere& o) const { return kimlik_ == o.kimlik_; }

 private:
  std::shared_ptr<PencereKaydi> kayit_;
  std::uint64_t kimlik_;
  std::string etiket_;
};

inline constexpr std::string_view PENCERE_KAPANDI = "pencere kapandı";

}  // namespace masaustu
