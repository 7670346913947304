// The bridge's goals on loopback: a "durum" pushed by the host reaches four attached pages within
// 20 ms (p99); 1,000 invokes a second are answered in order; a page that stops reading costs a
// bounded amount of memory; another user's connection flood costs the accepting thread a bounded
// amount for each connection, and the server nothing.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "masaustu/test/kopru_duzeni.hpp"
#include "ortak/json_yaz.hpp"
#include "ortak/test/geri_donus.hpp"
#include "sistem/soket_sahibi.hpp"
#include "sistem/test/baglanti_seli.hpp"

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

// What the accepting thread asks the kernel for every connection: who holds its other end. One
// loopback connection, asked again and again.
void BaglantininSahibi(benchmark::State& state) {
  auto sorgu = sistem::SoketSahibiSorgusu::ac();
  if (!sorgu) return state.SkipWithError(sorgu.error().mesaj.c_str());
  ortak::Tanimlayici dinleyici(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  auto a = ortak::test::geri_donus_adresi(0);
  socklen_t boy = sizeof a;
  ::bind(dinleyici.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(dinleyici.fd(), 1);
  ::getsockname(dinleyici.fd(), reinterpret_cast<sockaddr*>(&a), &boy);
  ortak::Tanimlayici baglanan(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ::connect(baglanan.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  ortak::Tanimlayici kabul(::accept4(dinleyici.fd(), nullptr, nullptr, SOCK_CLOEXEC));
  for (auto _ : state) benchmark::DoNotOptimize(sorgu->karsi_ucun_sahibi(kabul.fd()));
}
BENCHMARK(BaglantininSahibi)->Repetitions(9)->ReportAggregatesOnly()->Unit(benchmark::kMicrosecond);

// The CPU time of one of this process's threads, by its name.
double iplik_cpu_sn(std::string_view ad) {
  double toplam = 0;
  for (auto& g : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(g.path() / "comm");
    std::string isim;
    std::getline(comm, isim);
    if (isim != ad) continue;
    std::ifstream stat(g.path() / "stat");
    std::string satir;
    std::getline(stat, satir);
    std::istringstream alanlar(satir.substr(satir.rfind(')') + 2));
    std::vector<std::string> v{std::istream_iterator<std::string>(alanlar), {}};
    toplam += (std::stod(v[11]) + std::stod(v[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  return toplam;
}

// The connections the machine accepted so far (every listener's).
double kabul_edilen() {
  std::ifstream f("/proc/net/snmp");
  std::string satir;
  while (std::getline(f, satir))
    if (satir.starts_with("Tcp: ") && std::isdigit(static_cast<unsigned char>(satir[5]))) {
      std::istringstream alanlar(satir);
      std::vector<std::string> v{std::istream_iterator<std::string>(alanlar), {}};
      return std::stod(v[6]);  // PassiveOpens
    }
  return 0;
}

// A connect-and-close flood of another user's program (of this user's where another cannot be
// run) for 3 s: how many connections a second the bridge took, and what they cost its accepting
// thread and its server thread. None of them reaches the server.
void BaglanKapatSeli(benchmark::State& state) {
  test::KopruDuzeni duzen;
  std::optional<uid_t> kullanici;
  if (!sistem::test::baska_kullanici_engeli()) kullanici = sistem::test::BASKA_KULLANICI;
  auto sel = sistem::test::baglanti_seli({"baglan-kapat", "127.0.0.1", std::to_string(duzen.port())}, kullanici);
  if (!sel) return state.SkipWithError(sel.error().mesaj.c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  double kabul = 0, kabul_cpu = 0, sunucu_cpu = 0;
  for (auto _ : state) {
    auto k0 = kabul_edilen();
    auto c0 = iplik_cpu_sn("kopru-kabul"), s0 = iplik_cpu_sn("MHD-single");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kabul = (kabul_edilen() - k0) / 3;
    kabul_cpu = (iplik_cpu_sn("kopru-kabul") - c0) / 3;
    sunucu_cpu = (iplik_cpu_sn("MHD-single") - s0) / 3;
  }
  state.counters["baska_kullanici"] = kullanici.has_value();
  state.counters["kabul_sn"] = kabul;
  state.counters["kabul_cpu_yuzde"] = 100 * kabul_cpu;
  state.counters["sunucu_cpu_yuzde"] = 100 * sunucu_cpu;
  state.counters["baglanti_basi_us"] = kabul > 0 ? 1e6 * kabul_cpu / kabul : 0;
}
BENCHMARK(BaglanKapatSeli)->Iterations(1)->Unit(benchmark::kMillisecond);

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
