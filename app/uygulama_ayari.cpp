/*
 * Turns application settings to and from JSON text. UygulamaDeposu reads its file once at
 * construction and serves copies of the settings under kilit_. Writes are serialised by yazma_,
 * and each one replaces the whole file atomically before the in-memory copy changes.
 */
#include "app/uygulama_ayari.hpp"

#include "app/platform.hpp"
#include "ortak/dosya.hpp"
#include "ortak/json_yaz.hpp"

namespace app {

ortak::Sonuc<UygulamaAyari> uygulama_ayari_oku(std::string_view metin) {
  return ortak::json::metinden_oku<UygulamaAyari>(metin);
}

std::string uygulama_ayari_metni(const UygulamaAyari& ayar) {
  return ortak::json::dosya_metni(ortak::json::yaz(ayar));
}

UygulamaDeposu::UygulamaDeposu(std::filesystem::path yol) : yol_(std::move(yol)) {
  auto metin = ortak::dosya_oku(yol_);
  if (!metin) return;
  if (auto ayar = uygulama_ayari_oku(*metin)) {
    ayar_ = std::move(*ayar);
  } else {
    bozuk_ = true;
  }
}

UygulamaAyari UygulamaDeposu::al() const {
  std::lock_guard k(kilit_);
  return ayar_;
}

ortak::Sonuc<UygulamaAyari> UygulamaDeposu::yaz(UygulamaAyari yeni) {
  std::lock_guard y(yazma_);
  if (auto r = veri_klasorunu_olustur(yol_.parent_path()); !r) return ortak::hata(r.error());
  // A file that failed to parse is moved aside only on the first write, so it is never
  // overwritten.
  if (bozuk_) {
    ortak::bozugu_kenara_al(yol_);
    bozuk_ = false;
  }
  if (auto r = ortak::atomik_yaz(yol_, uygulama_ayari_metni(yeni)); !r) return ortak::hata(r.error());
  std::lock_guard k(kilit_);
  std::swap(ayar_, yeni);
  // After the swap, yeni holds the previous settings, which are returned to the caller.
  return yeni;
}

}  // namespace app
