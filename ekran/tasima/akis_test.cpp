#include <gtest/gtest.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;

namespace {

struct Cift {
  UcNoktaPtr sunucu;
  TestEsi esi;
  BaglantiPtr istemci_b, sunucu_b;
};

// Endpoints are made outside coroutines: g++ 12 mishandles class-type coroutine parameters that
// have default arguments.
Cift uclar(Calistirici& c, const TestEsiAyari& esi_ayari = {}, TasimaAyariPtr sunucu_tasima = nullptr) {
  return Cift{*test_sunucusu(c.yurutucu(), std::move(sunucu_tasima)), *TestEsi::kur(c.yurutucu(), esi_ayari), {}, {}};
}

awaitable<void> bagla(Cift& k) {
  auto b = co_await k.esi.baglan(k.sunucu->yerel_adres());
  if (!b) throw std::runtime_error(b.error().mesaj);
  k.istemci_b = *b;
  k.sunucu_b = co_await k.sunucu->kabul();
}

}  // namespace

TEST(TasimaAkis, YuzdenFazlaTekYonluAkisSirayla) {
  Calistirici c;
  auto k = uclar(c, TestEsiAyari{.tasima = tasima_ayari()});
  c.calistir([&]() -> awaitable<void> {
    co_await bagla(k);
    auto veri = ornek_veri(1000);
    for (int i = 0; i < 300; ++i) {
      auto g = co_await k.sunucu_b->tek_yonlu_ac();
      EXPECT_TRUE(g) << i;
      if (!g) break;
      EXPECT_TRUE(co_await hepsini_yaz(**g, veri));
      auto a = co_await k.istemci_b->tek_yonlu_kabul();
      EXPECT_TRUE(a);
      auto okunan = co_await hepsini_oku(**a, 2000);
      EXPECT_EQ(*okunan, veri);
    }
  }(), std::chrono::seconds(20));
  k.sunucu->kapat(0, "");
  k.esi.uc_nokta->kapat(0, "");
}
