/*
 * Parses and writes the settings through their JSON record description, and keeps them in a store
 * that writes the file before changing memory.
 */
#include "app/host/uygulama_ayari.hpp"

#include "ortak/json_yaz.hpp"

namespace app {

ortak::Sonuc<UygulamaAyari> uygulama_ayari_oku(std::string_view metin) {
  return ortak::json::metinden_oku<UygulamaAyari>(metin);
}

std::string uygulama_ayari_metni(const UygulamaAyari& ayar) {
  return ortak::json::dosya_metni(ortak::json::yaz(ayar));
}

UygulamaDeposu::UygulamaDeposu(ortak::DosyaYeri yer) : dosya_(std::move(yer)) {
  if (auto ayar = dosya_.oku(uygulama_ayari_oku, "varsayılan ayarlar kullanılıyor")) ayar_ = std::move(*ayar);
}

UygulamaAyari UygulamaDeposu::al() const {
  std::lock_guard k(kilit_);
  return ayar_;
}

ortak::Sonuc<UygulamaAyari> UygulamaDeposu::yaz(UygulamaAyari yeni) {
  std::lock_guard y(yazma_);
  // Returning before kilit_ is taken leaves readers with the old settings after a failed write.
  if (auto r = dosya_.yaz(uygulama_ayari_metni(yeni)); !r) return ortak::hata(r.error());
  std::lock_guard k(kilit_);
  // After the swap, yeni holds the replaced settings, which are returned.
  std::swap(ayar_, yeni);
  return yeni;
}

}  // namespace app
