/*
 * Gives KabloHatasi its std::error_category, so error codes from the cable link carry the name
 * "kablo" and Turkish messages.
 */
#include "ekran/kablo/bayt_akisi.hpp"

#include <string>

namespace ekran::kablo {

namespace {

class Kategori final : public std::error_category {
 public:
  const char* name() const noexcept override { return "kablo"; }
  std::string message(int kod) const override {
    switch (static_cast<KabloHatasi>(kod)) {
      case KabloHatasi::BeklenmedikSon: return "kablo akışı beklenmedik yerde bitti";
      case KabloHatasi::PaketCokBuyuk: return "paket çok büyük";
      case KabloHatasi::Yazilamadi: return "kablo akışına yazılamadı";
    }
    // Reached for ints that match no enumerator.
    return "kablo hatası";
  }
  std::error_condition default_error_condition(int kod) const noexcept override {
    // Only this code maps to a generic condition, which makes it compare equal to
    // std::errc::invalid_argument; the others match only themselves.
    if (static_cast<KabloHatasi>(kod) == KabloHatasi::PaketCokBuyuk) return std::errc::invalid_argument;
    return {kod, *this};
  }
};

}  // namespace

const std::error_category& kablo_hata_kategorisi() {
  // A single function-local instance, since error categories compare by address.
  static const Kategori k;
  return k;
}

std::error_code make_error_code(KabloHatasi h) { return {static_cast<int>(h), kablo_hata_kategorisi()}; }

}  // namespace ekran::kablo
