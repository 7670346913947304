// The update package's memory near the size limit: the updater streams it to a file beside the
// executable and checks its signature from there, in both signature forms; "bellekte" is the way it
// once went (the body collected in memory, checked, then written whole) for comparison. Reported:
// the process's peak resident memory during the installation (VmHWM, reset before each case) and the
// heap's peak growth. The package comes from a generator, so no copy of it is held by the server.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "ekran/tasima/test/yigin.hpp"
#include "masaustu/guncelleyici.hpp"
#include "masaustu/test/imzalayici.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace masaustu {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t BOY = std::size_t{480} << 20;
constexpr std::size_t PARCA = 16 * 1024;  // about what libcurl hands over at a time

// The package's bytes from `konum` on: the same for the signer and the server.
void uret(std::size_t konum, char* hedef, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t x = (konum + i) / 8 * 0x9e3779b97f4a7c15ull;
    x ^= x >> 31;
    hedef[i] = static_cast<char>(x >> (8 * ((konum + i) % 8)));
  }
}

// Serves the generated package in chunks, as a download would arrive.
class UretenAktarici final : public Aktarici {
 public:
  ortak::Sonuc<long> aktar(const std::string&, std::size_t en_cok, const GovdeAlici& al, const ParcaBildirimi& parca,
                           std::stop_token) override {
    if (BOY > en_cok) return ortak::hata("yanıt çok büyük");
    std::vector<char> tampon(PARCA);
    for (std::size_t k = 0; k < BOY; k += PARCA) {
      auto n = std::min(PARCA, BOY - k);
      uret(k, tampon.data(), n);
      if (auto r = al(std::string_view(tampon.data(), n)); !r) return ortak::hata(r.error());
      if (parca) parca(n, BOY);
    }
    return 200;
  }
};

std::size_t durum_kb(std::string_view alan) {
  std::ifstream f("/proc/self/status");
  std::string satir;
  while (std::getline(f, satir))
    if (satir.starts_with(alan)) return std::stoul(satir.substr(alan.size()));
  return 0;
}

struct Imzalar {
  std::string on_ozetli, eski;
};

const Imzalar& imzalar(const test::Imzalayici& imzalayici) {
  static const Imzalar i = [&] {
    std::string paket(BOY, '\0');
    uret(0, paket.data(), paket.size());
    return Imzalar{imzalayici.imzala(paket, true), imzalayici.imzala(paket, false)};
  }();
  return i;
}

void Kurulum(benchmark::State& state) {
  const bool on_ozetli = state.range(0) != 0;
  const bool bellekte = state.range(1) != 0;
  static const test::Imzalayici imzalayici;
  const auto& imza = on_ozetli ? imzalar(imzalayici).on_ozetli : imzalar(imzalayici).eski;
  ortak::test::GeciciKlasor klasor;
  auto hedef = klasor.yol() / "dovuv-avuzora-vuve";
  auto baglam = baglam_olustur({}).value();
  baglam.eklenti_ayarlari["updater"]["endpoints"] = {"https://guncelleme.example/{{target}}"};
  baglam.eklenti_ayarlari["updater"]["pubkey"] = imzalayici.acik_anahtar_base64();
  auto aktarici = std::make_shared<UretenAktarici>();
  auto guncelleyici = guncelleyici_kur(baglam, {aktarici, hedef}).value();
  auto anahtar = minisign::acik_anahtar_oku(imzalayici.acik_anahtar_base64()).value();
  Guncelleme g{"0.2.0", {}, {}, "https://guncelleme.example/paket", imza};

  for (auto _ : state) {
    if (!ortak::atomik_yaz(hedef, "eski program", fs::perms(0755))) state.SkipWithError("hedef yazılamadı");
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM starts again from VmRSS
    const auto rss_once = durum_kb("VmRSS:");
    const auto yigin_once = ekran::tasima::test::yigin_bayt();
    std::atomic<std::size_t> yigin_en_cok = yigin_once;
    std::atomic<bool> bitti = false;
    std::thread olcer([&] {
      while (!bitti) {
        yigin_en_cok = std::max(yigin_en_cok.load(), ekran::tasima::test::yigin_bayt());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    auto bas = std::chrono::steady_clock::now();
    ortak::Sonuc<> r;
    if (bellekte) {
      auto y = aktarici->getir(g.adres, PAKET_SINIRI);
      if (!y) r = ortak::hata(y.error());
      else if (auto i = minisign::imza_oku(imza); !i) r = ortak::hata(i.error());
      else if (r = minisign::dogrula(anahtar, *i, y->govde); r) r = ortak::atomik_yaz(hedef, y->govde, fs::perms(0755));
    } else {
      r = guncelleyici->indir_ve_kur(g, {});
    }
    auto sure = std::chrono::duration<double>(std::chrono::steady_clock::now() - bas).count();
    bitti = true;
    olcer.join();
    if (!r) state.SkipWithError(r.error().mesaj.c_str());
    if (fs::file_size(hedef) != BOY) state.SkipWithError("paket yerinde değil");
    state.counters["paket_MiB"] = static_cast<double>(BOY >> 20);
    state.counters["rss_once_MiB"] = rss_once / 1024.0;
    state.counters["rss_tepe_MiB"] = durum_kb("VmHWM:") / 1024.0;
    state.counters["yigin_artisi_MiB"] = static_cast<double>(yigin_en_cok - yigin_once) / (1 << 20);
    state.counters["sure_s"] = sure;
  }
}
BENCHMARK(Kurulum)
    ->ArgNames({"on_ozetli", "bellekte"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace masaustu

BENCHMARK_MAIN();
