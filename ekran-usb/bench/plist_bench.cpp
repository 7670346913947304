// What reading one usbmux message costs (PlistSozlugu::oku): an ordinary notice, lists at the
// reader's bounds, and lists beyond them, which must be refused before libplist builds anything.
// Time per iteration is one message; "okundu" tells whether it was read (1) or refused (0).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ekran-usb/plist_sozlugu.hpp"
#include "ekran-usb/test/elle_plist.hpp"
#include "ekran-usb/test/sinir_listeleri.hpp"

using namespace ekran::usb;
using namespace ekran::usb::test;

namespace {

std::vector<std::uint8_t> baytlar(const std::string& x) { return {x.begin(), x.end()}; }

void oku(benchmark::State& s, const std::vector<std::uint8_t>& ileti) {
  bool okundu = false;
  for (auto _ : s) {
    auto d = PlistSozlugu::oku(ileti);
    okundu = d.has_value();
    benchmark::DoNotOptimize(d);
  }
  s.counters["okundu"] = okundu ? 1 : 0;
  s.counters["bayt"] = static_cast<double>(ileti.size());
}

const Ileti SALDIRI{.anahtar = "Properties"};
constexpr std::size_t DUGUM_SINIRI = PLIST_EN_COK_DUGUM - EK_DISINDA_DUGUM - 1;
constexpr std::size_t BAYT_SINIRI = (PLIST_EN_COK_BAYT - EK_DISINDA_BAYT) / 3;
// One string of entities `&amp;` and letters after them, whose decoding work is the bound: each
// entity moves the whole rest of the string, the worst shape the bound lets in.
constexpr std::size_t VARLIK = 1024;
constexpr std::size_t VARLIK_DOLGUSU = PLIST_EN_COK_VARLIK_ISI / VARLIK - 5 * VARLIK;
// As many entities as a message of 1 MiB holds.
constexpr std::size_t VARLIK_1MIB = (1 << 20) / 5 - 100;
// Dictionaries at the bounds of entries and key length, as many as the node bound lets in; their
// keys alike but in their last bytes, so that every comparison runs to the end.
constexpr std::size_t SOZLUK_SINIRI = (PLIST_EN_COK_DUGUM - EK_DISINDA_DUGUM - 1) / (2 * PLIST_EN_COK_OGE + 1);

}  // namespace

BENCHMARK_CAPTURE(oku, olagan_xml, baytlar(xml_derin({}, 1)));
BENCHMARK_CAPTURE(oku, olagan_ikili, ikili_derin({}, 1));
BENCHMARK_CAPTURE(oku, sinirda_derin_ikili, ikili_derin({}, PLIST_EN_DERIN - 1));
BENCHMARK_CAPTURE(oku, sinirda_derin_xml, baytlar(xml_derin({}, PLIST_EN_DERIN - 1)));
BENCHMARK_CAPTURE(oku, sinirda_dugum_ikili, ikili_paylasilan({}, DUGUM_SINIRI, 0));
BENCHMARK_CAPTURE(oku, sinirda_dugum_xml, baytlar(xml_genis({}, DUGUM_SINIRI)));
BENCHMARK_CAPTURE(oku, sinirda_bayt_ikili, ikili_paylasilan({}, 3, BAYT_SINIRI));
BENCHMARK_CAPTURE(oku, sinirda_varlik_xml, baytlar(xml_varlikli({}, VARLIK, VARLIK_DOLGUSU)));
BENCHMARK_CAPTURE(oku, sinirda_sozluk_xml,
                  baytlar(xml_sozluklu({}, SOZLUK_SINIRI, PLIST_EN_COK_OGE, PLIST_EN_UZUN_ANAHTAR)));
BENCHMARK_CAPTURE(oku, sinirda_sozluk_ikili,
                  ikili_sozluklu({}, SOZLUK_SINIRI, PLIST_EN_COK_OGE, PLIST_EN_UZUN_ANAHTAR));
BENCHMARK_CAPTURE(oku, derin_100000_ikili, ikili_derin(SALDIRI, 100'000));
BENCHMARK_CAPTURE(oku, derin_60000_xml, baytlar(xml_derin(SALDIRI, 60'000)));
BENCHMARK_CAPTURE(oku, zincir_5x200_ikili, ikili_zincir(SALDIRI, 5, 200));
BENCHMARK_CAPTURE(oku, zincir_25x2_ikili, ikili_zincir(SALDIRI, 25, 2));
BENCHMARK_CAPTURE(oku, siniri_asan_dugum_ikili, ikili_paylasilan({}, DUGUM_SINIRI + 1, 0));
BENCHMARK_CAPTURE(oku, siniri_asan_bayt_ikili, ikili_paylasilan({}, 3, BAYT_SINIRI + 1));
BENCHMARK_CAPTURE(oku, varlik_dolu_1mib_xml, baytlar(xml_varlikli(SALDIRI, VARLIK_1MIB)));
// 2,040 keys of 480 bytes in one bucket of libplist's hash table, a notice of 1 MiB, and the same
// keys in any buckets.
BENCHMARK_CAPTURE(oku, cakisan_anahtarlar_1mib_xml, baytlar(xml_sozluklu(SALDIRI, 1, 2040, 480, true)));
BENCHMARK_CAPTURE(oku, anahtarlar_1mib_xml, baytlar(xml_sozluklu(SALDIRI, 1, 2040, 480)));
// For comparison, a notice of 1 MiB read: one string of letters.
BENCHMARK_CAPTURE(oku, metin_1mib_xml, baytlar(xml_varlikli(SALDIRI, 0, (1 << 20) - 400)));

BENCHMARK_MAIN();
