// The bridge's goals on loopback: a "durum" pushed by the host reaches four attached pages within
// 20 ms (p99); 1,000 invokes a second are answered in order; a page that stops reading costs a
// bounded amount of memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "masaustu/test/kopru_duzeni.hpp"
#include "ortak/json_yaz.hpp"

namespace masaustu {
namespace {

using Saat = std::chrono::steady_clock;

// A status of realistic size (a few known devices and a live session).
JsonDeger ornek_durum(int n) {
  JsonDeger d{{"n", n}, {"ad", "Masaüstü"}, {"cihazlar", JsonDeger::array()}};
  for (int i = 0; i < 6; ++i)
    d["cihazlar"].push_back({{"acik", std::string(64, 'a')}, {"ad", "Tablet " + std::to_string(i)},
                             {"ayar", {{"cozunurluk", nullptr}, {"hz", 120}, {"kalite", "Dengeli"}}}});
  return d;
}

double yuzdelik(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

std::size_t rss_kb() {
  std::ifstream f("/proc/self/status");
  std::string satir;
  while (std::getline(f, satir))
    if (satir.starts_with("VmRSS:")) return std::stoul(satir.substr(6));
  return 0;
}

void DurumDortSayfaya(benchmark::State& state) {
  test::KopruDuzeni duzen({}, {.ayrilma_payi = std::chrono::milliseconds(3000), .kuyruk_siniri = 1024});
  std::vector<std::unique_ptr<test::DenemeSayfasi>> sayfalar;
  for (auto* etiket : {"ayarlar", "cihaz-ekle", "menu", "yenilikler"}) {
    auto p = duzen.pencere(etiket);
    sayfalar.push_back(std::make_unique<test::DenemeSayfasi>(duzen.port(), p.kimlik(), duzen.sir(p)));
    sayfalar.back()->akis_ac();
    sayfalar.back()->islem(1, "event|listen", R"({"olay":"durum"})");
    sayfalar.back()->satir();
  }
  std::vector<double> gecikmeler;
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i, ++n) {
      auto bas = Saat::now();
      duzen.app().yay("durum", ornek_durum(n));
      for (auto& s : sayfalar) {
        auto j = s->bekle([&](const nlohmann::json& j) { return j.value("tur", "") == "olay" && j["veri"]["n"] == n; });
        if (!j) state.SkipWithError("durum gelmedi");
      }
      gecikmeler.push_back(std::chrono::duration<double, std::milli>(Saat::now() - bas).count());
    }
  }
  state.counters["p50_ms"] = yuzdelik(gecikmeler, 0.50);
  state.counters["p99_ms"] = yuzdelik(gecikmeler, 0.99);
  state.counters["en_cok_ms"] = yuzdelik(gecikmeler, 1.0);
}
BENCHMARK(DurumDortSayfaya)->Iterations(1)->Unit(benchmark::kMillisecond);

// Four senders at once (a page's several connections), each waiting for its 202 before the next;
// every sender's answers must arrive in the order it sent them.
void SiraliInvoke(benchmark::State& state) {
  UygulamaKurulumu u;
  u.komutlar = [](Cagri& c) {
    c.yanit(JsonDeger{{"komut", c.komut}});
    return true;
  };
  test::KopruDuzeni duzen(std::move(u));
  auto p = duzen.pencere("ayarlar");
  test::DenemeSayfasi okuyucu(duzen.port(), p.kimlik(), duzen.sir(p));
  okuyucu.akis_ac();
  double saniyede = 0;
  bool sirali = true;
  constexpr int gonderen = 4, adet = 1000;
  for (auto _ : state) {
    auto bas = Saat::now();
    std::vector<std::thread> iplikler;
    for (int g = 0; g < gonderen; ++g)
      iplikler.emplace_back([&, g] {
        test::DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p));
        s.alinani_paylas(okuyucu);
        for (int i = 0; i < adet; ++i) s.komut(static_cast<std::uint64_t>(g) * 100000 + i, "yankila");
      });
    std::vector<std::int64_t> son(gonderen, -1);
    for (int i = 0; i < gonderen * adet; ++i) {
      auto j = okuyucu.satir();
      if (!j) {
        state.SkipWithError("yanıt gelmedi");
        break;
      }
      std::int64_t id = (*j)["id"];
      auto& s = son[id / 100000];
      sirali &= id % 100000 > s;
      s = id % 100000;
    }
    for (auto& t : iplikler) t.join();
    saniyede = gonderen * adet / std::chrono::duration<double>(Saat::now() - bas).count();
  }
  state.counters["invoke_sn"] = saniyede;
  state.counters["sirali"] = sirali;
}
BENCHMARK(SiraliInvoke)->Iterations(1)->Unit(benchmark::kMillisecond);

void OkumayanSayfaBellegi(benchmark::State& state) {
  test::KopruDuzeni duzen({}, {.ayrilma_payi = std::chrono::milliseconds(60000), .kuyruk_siniri = 1024});
  auto p = duzen.pencere("ayarlar");
  test::DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p));
  s.akis_ac();
  s.islem(1, "event|listen", R"({"olay":"durum"})");
  s.islem(2, "event|listen", R"({"olay":"x"})");
  s.satir();
  s.satir();
  s.okumayi_durdur();
  std::size_t en_cok_kuyruk = 0;
  auto rss_bas = rss_kb();
  for (auto _ : state) {
    for (int i = 0; i < 50000; ++i) {
      duzen.app().yay("durum", ornek_durum(i));
      duzen.app().yay("x", ornek_durum(i));
      en_cok_kuyruk = std::max(en_cok_kuyruk, duzen.kopru().kuyruk_bayti(p.kimlik()));
    }
  }
  state.counters["kuyruk_en_cok_KiB"] = en_cok_kuyruk / 1024.0;
  state.counters["rss_artis_KiB"] = static_cast<double>(rss_kb()) - static_cast<double>(rss_bas);
  state.counters["olay_bayti"] = ortak::json::sikisik_metin(ornek_durum(0)).size();
}
BENCHMARK(OkumayanSayfaBellegi)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace masaustu

int main(int argc, char** argv) {
  masaustu::kopru_surecini_hazirla();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
