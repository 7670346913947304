#pragma once
// The window registry: every open window's record, and the rules by which the operations change
// them. Below it a platform mirrors each change (records it, or opens and closes a browser window);
// above it the handler receives the window events. Thread-safe.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masaustu/pencere.hpp"

namespace masaustu {

// What changed, for the platform below the registry.
enum class PencereIslemi {
  Olustur,
  Goster,
  Gizle,
  Odakla,
  KucultmeyiKaldir,
  KonumAyarla,
  BoyutAyarla,
  BuyutmeyiDegistir,
  Surukle,
  Kapat,
};
std::string_view islem_adi(PencereIslemi islem);

class PencereGozlemcisi {
 public:
  virtual ~PencereGozlemcisi() = default;
  // Called after the change, in the order of the changes, with the record as it is now (for Kapat,
  // as it was). Must not call the registry's operations.
  virtual void pencere_degisti(PencereIslemi islem, const PencereDurumu& durum) = 0;
};

class PencereKaydi : public std::enable_shared_from_this<PencereKaydi> {
 public:
  using OlayIsleyici = std::function<void(const Pencere&, const PencereOlayi&)>;

  // `olay`: the window events, called on the thread of the change after the registry is released;
  // `son_pencere`: every window is gone.
  PencereKaydi(PencereGozlemcisi& gozlemci, OlayIsleyici olay, std::function<void()> son_pencere);

  // A window with this label, or "pencere zaten var: {etiket}"; an empty label is refused.
  ortak::Sonuc<Pencere> olustur(PencereAyari ayar);
  std::optional<Pencere> bul(std::string_view etiket);
  std::optional<Pencere> kimlikle_bul(std::uint64_t kimlik);
  ortak::Sonuc<PencereDurumu> durum(std::uint64_t kimlik) const;
  std::vector<PencereDurumu> hepsi() const;

  // The operations of Pencere. Focus moves at once: the window that had it loses it (two events).
  // A hidden window takes no focus; hiding a focused one loses it; unminimising shows nothing.
  ortak::Sonuc<> islem(std::uint64_t kimlik, PencereIslemi islem);
  ortak::Sonuc<> konum_ayarla(std::uint64_t kimlik, FizikselKonum konum);
  ortak::Sonuc<> boyut_ayarla(std::uint64_t kimlik, MantiksalBoyut boyut);

  // What the platform learns from the window itself: the user moved the focus, the scale factor,
  // the window was minimised, or it ended (the user closed it). A window that ends while hidden was
  // closed by us and stays in the registry.
  void odak_bildir(std::uint64_t kimlik, bool odakta);
  void olcek_bildir(std::uint64_t kimlik, double olcek);
  void kucultuldu_bildir(std::uint64_t kimlik);
  void bitti_bildir(std::uint64_t kimlik);

  // The owner is going: no platform is told and no event is sent from now on.
  void ayir();

 private:
  struct Olay {
    Pencere pencere;
    PencereOlayi olay;
  };
  // One change under the lock; events after it is released.
  template <class F>
  ortak::Sonuc<> degistir(std::uint64_t kimlik, F&& f);
  void odak_ver(PencereDurumu& d, std::vector<Olay>& olaylar);
  void odak_al(PencereDurumu& d, std::vector<Olay>& olaylar);
  void yok_et(std::uint64_t kimlik, std::vector<Olay>& olaylar, bool& son);
  void olaylari_gonder(std::vector<Olay>& olaylar, bool son);
  void bildir(PencereIslemi islem, const PencereDurumu& d);
  Pencere tutamac(const PencereDurumu& d);

  PencereGozlemcisi* gozlemci_;
  OlayIsleyici olay_;
  std::function<void()> son_pencere_;
  mutable std::mutex kilit_;
  std::map<std::uint64_t, PencereDurumu> pencereler_;
  std::uint64_t sonraki_ = 1;
};

}  // namespace masaustu
