// Feeds arbitrary text to the known-device file readers (whole and record by record) and to the
// settings interface reader: they must not crash, and whatever they accept must write and read back
// to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ekran/ayar_json.hpp"

namespace {

void ayar_gidis_donus(const ekran::CihazAyari& ayar) {
  auto yazilan = ekran::arayuz_metni(ayar);
  if (yazilan.find_first_of(" \n\r\t") != std::string::npos) std::abort();
  auto d = ortak::json::ayristir(yazilan);
  if (!d) std::abort();
  auto geri = ekran::cihaz_ayari_oku(*d);
  if (!geri || *geri != ayar) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* veri, std::size_t boy) {
  std::string_view metin(reinterpret_cast<const char*>(veri), boy);

  auto kayit_kayit = ekran::taninanlar_kayit_kayit_oku(metin);
  if (auto liste = ekran::taninanlar_oku(metin)) {
    auto yazilan = ekran::taninanlar_metni(*liste);
    auto geri = ekran::taninanlar_oku(yazilan);
    if (!geri || *geri != *liste) std::abort();
    if (ekran::taninanlar_metni(*geri) != yazilan) std::abort();
    // Where the whole file reads, record by record reads the same.
    if (!kayit_kayit.tam || kayit_kayit.cihazlar != *liste) std::abort();
  } else if (kayit_kayit.tam) {
    std::abort();
  }
  // What record by record keeps is saved and read back whole.
  auto kalan = ekran::taninanlar_kayit_kayit_oku(ekran::taninanlar_metni(kayit_kayit.cihazlar));
  if (!kalan.tam || kalan.cihazlar != kayit_kayit.cihazlar) std::abort();

  if (auto d = ortak::json::ayristir(metin)) {
    if (auto ayar = ekran::cihaz_ayari_oku(*d)) ayar_gidis_donus(*ayar);
  }

  // The same reader over a value another parser built (as the desktop framework hands it over).
  auto j = nlohmann::json::parse(metin.begin(), metin.end(), nullptr, false);
  if (!j.is_discarded()) {
    if (auto d = ortak::json::nlohmann_den(j)) {
      if (auto ayar = ekran::cihaz_ayari_oku(*d)) ayar_gidis_donus(*ayar);
    }
  }
  return 0;
}
