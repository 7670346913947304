#pragma once
// The application settings and their file uygulama.json.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ortak/depo_dosyasi.hpp"
#include "ortak/hata.hpp"
#include "ortak/json_bicim.hpp"

namespace app {

struct UygulamaAyari {
  std::string vurgu = "#FF8A3D";                 // accent colour, handed to the pages unchecked
  bool ag_gorunur = true;                        // answer discovery on the local network
  bool acilis = true;                            // the pages' opening animation
  std::string ad;                                // shown name; empty: the computer's name
  std::uint8_t en_cok_tablet = 1;                // stored only: the host always allows one
  std::map<std::string, std::string> ag_adlari;  // network key -> the user's name for it
  std::string son_surum;                         // last version whose what's-new window was shown
  bool otomatik_guncelle = true;
  bool operator==(const UygulamaAyari&) const = default;
};

}  // namespace app

template <>
struct ortak::json::KayitTanimi<app::UygulamaAyari> {
  using U = app::UygulamaAyari;
  static constexpr std::string_view ad = "UygulamaAyari";
  static constexpr std::array alanlar{
      alan<&U::vurgu>("vurgu"), alan<&U::ag_gorunur>("ag_gorunur"), alan<&U::acilis>("acilis"),
      alan<&U::ad>("ad"),       alan<&U::en_cok_tablet>("en_cok_tablet"), alan<&U::ag_adlari>("ag_adlari"),
      alan<&U::son_surum>("son_surum"), alan<&U::otomatik_guncelle>("otomatik_guncelle"),
  };
};

namespace app {

// The settings as a page or the file gives them: an object (any order, unknown keys skipped) or
// an array in field order; a key given twice or a value of the wrong kind refuses the whole record.
ortak::Sonuc<UygulamaAyari> uygulama_ayari_oku(std::string_view metin);
// The file form.
std::string uygulama_ayari_metni(const UygulamaAyari& ayar);

// The settings in memory and in uygulama.json. Reads take a copy; writes are serialised, and the
// memory copy changes only after the file was written, so the two never disagree.
class UygulamaDeposu {
 public:
  // Reads the file; a missing, unreadable or refused file gives the defaults. One that is there but
  // did not read is kept aside at once (ortak::DepoDosyasi), and `uyari` tells the user.
  explicit UygulamaDeposu(ortak::DosyaYeri yer);

  UygulamaAyari al() const;
  // Creates the data folder (owner-only) and replaces the file, then the memory copy; returns the
  // settings it replaced. The error is the system's text; memory is then unchanged.
  ortak::Sonuc<UygulamaAyari> yaz(UygulamaAyari yeni);

  const std::filesystem::path& yol() const { return dosya_.yol(); }
  // Set once, at reading: "uygulama.json okunamadı; varsayılan ayarlar kullanılıyor; dosya …".
  const std::optional<std::string>& uyari() const { return dosya_.uyari(); }

 private:
  ortak::DepoDosyasi dosya_;  // written under yazma_; its path never changes
  std::mutex yazma_;          // held across a whole write, taken before `kilit_`
  mutable std::mutex kilit_;
  UygulamaAyari ayar_;
};

}  // namespace app
