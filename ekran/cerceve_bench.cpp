// Encoding and decoding cost of the common records, against a plain memcpy of 1 MiB.
// Time per iteration is the cost of one message; "bayt/s" is the body throughput.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ekran/cerceve.hpp"

using namespace ekran;

namespace {

// Equals CERCEVE_SINIRI (1 << 20 = 1048576), so the clipboard bodies built below are as large as a
// frame may be.
constexpr std::size_t MIB = 1 << 20;

// A clipboard body of 1 MiB minus the 5 bytes of tag, variant and length: the largest frame.
Mesaj pano_gorsel() {
  std::vector<std::uint8_t> png(MIB - 5);
  // Fills the image with a varying byte pattern, truncated to 8 bits, instead of one repeated
  // value.
  for (std::size_t i = 0; i < png.size(); ++i) png[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return mesaj::Pano{pano::Gorsel{std::move(png)}};
}

// Turkish text: mostly ASCII with two-byte letters in between.
Mesaj pano_metin() {
  // The string is grown in place through a reference into the variant, so the returned Mesaj
  // carries the text without a separate buffer being filled first.
  Mesaj m{std::in_place_type<mesaj::Pano>, mesaj::Pano{pano::Metin{}}};
  auto& metin = std::get<pano::Metin>(std::get<mesaj::Pano>(m).oge).metin;
  // std::string sizes count bytes, so each two-byte letter counts twice toward the MIB - 5 limit.
  const std::string satir = "Şu çığlık, öğle güneşinde ıslak yolları izleyen 42 kişiye ulaştı.\n";
  while (metin.size() + satir.size() <= MIB - 5) metin += satir;
  // The loop stops before a whole line would overflow, and ASCII dots fill the rest, so the text
  // reaches exactly MIB - 5 bytes without cutting a letter in half.
  metin.append(MIB - 5 - metin.size(), '.');
  return m;
}

// Plain ASCII text, as from source code or logs.
Mesaj pano_ascii() {
  Mesaj m{std::in_place_type<mesaj::Pano>, mesaj::Pano{pano::Metin{}}};
  auto& metin = std::get<pano::Metin>(std::get<mesaj::Pano>(m).oge).metin;
  const std::string satir = "  for (std::size_t i = 0; i < n; ++i) toplam += veri[i] * 31; // 2024-05-01\n";
  while (metin.size() + satir.size() <= MIB - 5) metin += satir;
  metin.append(MIB - 5 - metin.size(), '.');
  return m;
}

void hiz(benchmark::State& s, std::size_t bayt) {
  // kIsIterationInvariantRate multiplies the value by the iteration count and divides by elapsed
  // time, giving bytes per second.
  s.counters["bayt/s"] = benchmark::Counter(static_cast<double>(bayt), benchmark::Counter::kIsIterationInvariantRate);
}

void mesaj_kodla_olc(benchmark::State& s, const Mesaj& m) {
  // Kept from the last iteration; every iteration encodes the same message, so any one size stands
  // for all.
  std::size_t boyut = 0;
  for (auto _ : s) {
    auto govde = mesaj_kodla(m);
    boyut = govde.size();
    benchmark::DoNotOptimize(govde.data());
  }
  hiz(s, boyut);
}

void mesaj_coz_olc(benchmark::State& s, const Mesaj& m) {
  // Encoded once before the loop, so only decoding is timed.
  auto govde = mesaj_kodla(m);
  for (auto _ : s) {
    auto geri = mesaj_coz(govde);
    benchmark::DoNotOptimize(geri);
    // Marks the run as failed instead of timing an error path.
    if (!geri) s.SkipWithError("çözülemedi");
  }
  hiz(s, govde.size());
}

const Mesaj GIRDI = mesaj::Girdi{girdi::Kalem{31000, 17000, 40000, -12, 30, KalemEvresi::Temas}};
const Mesaj KARE_ALINDI = mesaj::KareAlindi{123456};
const KareBasligi BASLIK{123456, 1700000000123456ull, false, false};

void BM_Kodla_Girdi(benchmark::State& s) { mesaj_kodla_olc(s, GIRDI); }
void BM_Coz_Girdi(benchmark::State& s) { mesaj_coz_olc(s, GIRDI); }
void BM_Kodla_KareAlindi(benchmark::State& s) { mesaj_kodla_olc(s, KARE_ALINDI); }
void BM_Coz_KareAlindi(benchmark::State& s) { mesaj_coz_olc(s, KARE_ALINDI); }

void BM_Kodla_KareBasligi(benchmark::State& s) {
  std::size_t boyut = 0;
  for (auto _ : s) {
    auto govde = kare_basligi_kodla(BASLIK);
    boyut = govde.size();
    benchmark::DoNotOptimize(govde.data());
  }
  hiz(s, boyut);
}

void BM_Coz_KareBasligi(benchmark::State& s) {
  auto govde = kare_basligi_kodla(BASLIK);
  for (auto _ : s) {
    auto geri = kare_basligi_coz(govde);
    benchmark::DoNotOptimize(geri);
  }
  hiz(s, govde.size());
}

// The message is built when the benchmark function is called, before the timed loop starts.
void BM_Kodla_PanoGorsel_1MiB(benchmark::State& s) { mesaj_kodla_olc(s, pano_gorsel()); }
void BM_Coz_PanoGorsel_1MiB(benchmark::State& s) { mesaj_coz_olc(s, pano_gorsel()); }
void BM_Kodla_PanoMetin_1MiB(benchmark::State& s) { mesaj_kodla_olc(s, pano_metin()); }
void BM_Coz_PanoAscii_1MiB(benchmark::State& s) { mesaj_coz_olc(s, pano_ascii()); }
void BM_Coz_PanoMetin_1MiB(benchmark::State& s) { mesaj_coz_olc(s, pano_metin()); }

// The reference: copying the body once into a buffer that already exists.
void BM_Memcpy_1MiB(benchmark::State& s) {
  std::vector<std::uint8_t> kaynak(MIB, 0x5A), hedef(MIB);
  for (auto _ : s) {
    std::memcpy(hedef.data(), kaynak.data(), MIB);
    benchmark::DoNotOptimize(hedef.data());
    // ClobberMemory makes the copied bytes count as written, so the memcpy is not dropped.
    benchmark::ClobberMemory();
  }
  hiz(s, MIB);
}

}  // namespace

// Registered benchmarks run in this order by default.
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
