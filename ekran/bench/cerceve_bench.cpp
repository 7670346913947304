// Encoding and decoding cost of the common records, against a plain memcpy of 1 MiB.
// Time per iteration is the cost of one message; "bayt/s" is the body throughput.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ekran/cerceve.hpp"

using namespace ekran;

namespace {

constexpr std::size_t MIB = 1 << 20;

// A clipboard body of 1 MiB minus the 5 bytes of tag, variant and length: the largest frame.
Mesaj pano_gorsel() {
  std::vector<std::uint8_t> png(MIB - 5);
  for (std::size_t i = 0; i < png.size(); ++i) png[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return mesaj::Pano{pano::Gorsel{std::move(png)}};
}

// A clipboard text of the same size, `satir` repeated.
Mesaj pano_metni(const std::string& satir) {
  Mesaj m{std::in_place_type<mesaj::Pano>, mesaj::Pano{pano::Metin{}}};
  auto& metin = std::get<pano::Metin>(std::get<mesaj::Pano>(m).oge).metin;
  while (metin.size() + satir.size() <= MIB - 5) metin += satir;
  metin.append(MIB - 5 - metin.size(), '.');
  return m;
}

// Turkish text: two-byte letters every few bytes.
Mesaj pano_metin() { return pano_metni("Şu çığlık, öğle güneşinde ıslak yolları izleyen 42 kişiye ulaştı.\n"); }

// Plain ASCII text, as from source code or logs.
Mesaj pano_ascii() { return pano_metni("  for (std::size_t i = 0; i < n; ++i) toplam += veri[i] * 31; // 2024-05-01\n"); }

void hiz(benchmark::State& s, std::size_t bayt) {
  s.counters["bayt/s"] = benchmark::Counter(static_cast<double>(bayt), benchmark::Counter::kIsIterationInvariantRate);
}

// `kodla` returns one body.
template <class F>
void kodla_olc(benchmark::State& s, F kodla) {
  std::size_t boyut = 0;
  for (auto _ : s) {
    auto govde = kodla();
    boyut = govde.size();
    benchmark::DoNotOptimize(govde.data());
  }
  hiz(s, boyut);
}

// `coz` decodes `govde`.
template <class F>
void coz_olc(benchmark::State& s, const std::vector<std::uint8_t>& govde, F coz) {
  for (auto _ : s) {
    auto geri = coz(govde);
    benchmark::DoNotOptimize(geri);
    if (!geri) s.SkipWithError("çözülemedi");
  }
  hiz(s, govde.size());
}

void mesaj_kodla_olc(benchmark::State& s, const Mesaj& m) {
  kodla_olc(s, [&] { return mesaj_kodla(m); });
}
void mesaj_coz_olc(benchmark::State& s, const Mesaj& m) { coz_olc(s, mesaj_kodla(m), mesaj_coz); }

const Mesaj GIRDI = mesaj::Girdi{girdi::Kalem{31000, 17000, 40000, -12, 30, KalemEvresi::Temas}};
const Mesaj KARE_ALINDI = mesaj::KareAlindi{123456};
const KareBasligi BASLIK{123456, 1700000000123456ull, false, false};

void BM_Kodla_Girdi(benchmark::State& s) { mesaj_kodla_olc(s, GIRDI); }
void BM_Coz_Girdi(benchmark::State& s) { mesaj_coz_olc(s, GIRDI); }
void BM_Kodla_KareAlindi(benchmark::State& s) { mesaj_kodla_olc(s, KARE_ALINDI); }
void BM_Coz_KareAlindi(benchmark::State& s) { mesaj_coz_olc(s, KARE_ALINDI); }
void BM_Kodla_KareBasligi(benchmark::State& s) {
  kodla_olc(s, [] { return kare_basligi_kodla(BASLIK); });
}
void BM_Coz_KareBasligi(benchmark::State& s) { coz_olc(s, kare_basligi_kodla(BASLIK), kare_basligi_coz); }
void BM_Kodla_PanoGorsel_1MiB(benchmark::State& s) { mesaj_kodla_olc(s, pano_gorsel()); }
void BM_Coz_PanoGorsel_1MiB(benchmark::State& s) { mesaj_coz_olc(s, pano_gorsel()); }
void BM_Kodla_PanoMetin_1MiB(benchmark::State& s) { mesaj_kodla_olc(s, pano_metin()); }
void BM_Coz_PanoMetin_1MiB(benchmark::State& s) { mesaj_coz_olc(s, pano_metin()); }
void BM_Coz_PanoAscii_1MiB(benchmark::State& s) { mesaj_coz_olc(s, pano_ascii()); }

// The reference: copying the body once into a buffer that already exists.
void BM_Memcpy_1MiB(benchmark::State& s) {
  std::vector<std::uint8_t> kaynak(MIB, 0x5A), hedef(MIB);
  for (auto _ : s) {
    std::memcpy(hedef.data(), kaynak.data(), MIB);
    benchmark::DoNotOptimize(hedef.data());
    benchmark::ClobberMemory();
  }
  hiz(s, MIB);
}

}  // namespace

BENCHMARK(BM_Kodla_Girdi);
BENCHMARK(BM_Coz_Girdi);
BENCHMARK(BM_Kodla_KareAlindi);
BENCHMARK(BM_Coz_KareAlindi);
BENCHMARK(BM_Kodla_KareBasligi);
BENCHMARK(BM_Coz_KareBasligi);
BENCHMARK(BM_Memcpy_1MiB);
BENCHMARK(BM_Kodla_PanoGorsel_1MiB);
BENCHMARK(BM_Coz_PanoGorsel_1MiB);
BENCHMARK(BM_Kodla_PanoMetin_1MiB);
BENCHMARK(BM_Coz_PanoMetin_1MiB);
BENCHMARK(BM_Coz_PanoAscii_1MiB);

BENCHMARK_MAIN();
