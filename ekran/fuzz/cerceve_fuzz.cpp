// Decodes arbitrary bytes as each framed record; whatever decodes must survive a round trip, and
// its re-encoding must be the canonical form (decoding it again gives the same bytes back).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ekran/cerceve.hpp"

namespace {

template <class Coz, class Kodla>
void gidip_gelmeli(std::span<const std::uint8_t> veri, Coz coz, Kodla kodla) {
  auto deger = coz(veri);
  if (!deger) return;
  auto bir = kodla(*deger);
  auto geri = coz(bir);
  if (!geri || !(*geri == *deger)) std::abort();
  if (kodla(*geri) != bir) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* veri, std::size_t boyut) {
  std::span<const std::uint8_t> girdi(veri, boyut);
  gidip_gelmeli(girdi, ekran::mesaj_coz, ekran::mesaj_kodla);
  gidip_gelmeli(girdi, ekran::kare_basligi_coz, ekran::kare_basligi_kodla);
  gidip_gelmeli(girdi, ekran::dosya_basligi_coz, ekran::dosya_basligi_kodla);
  return 0;
}
