// A cable link looks to the endpoint like a fixed UDP path with large datagrams; here two
// endpoints are joined in memory the way a cable joins them.
#include <asio/strand.hpp>
#include <gtest/gtest.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;
using namespace std::chrono_literals;

// Joins a server and a client endpoint through an in-memory socket pair that has fixed link-local
// addresses and a fixed 15000-byte datagram size. MTU discovery is off, and the initial and
// minimum MTU equal that size. Each socket is wrapped by a measuring socket whose counters are
// read after the run. The server sends 4 MiB on a unidirectional stream, and the client reads it
// to the end and compares.
TEST(TasimaKablo, SabitMtuIleBaglanirVeHicBuyukDatagramGondermez) {
  constexpr std::size_t MTU = 15000;
  auto t = tasima_ayari();
  t->ilk_mtu = t->en_kucuk_mtu = MTU;
  t->mtu_kesfi = false;
  const asio::ip::udp::endpoint pc(asio::ip::make_address_v4("169.254.77.1"), 7180);
  const asio::ip::udp::endpoint cihaz(asio::ip::make_address_v4("169.254.77.2"), 7180);

  Calistirici c;
  // Each endpoint gets its own strand on the one executor, since a datagram socket is used only
  // from its endpoint's strand.
  asio::any_io_executor pc_serit = asio::make_strand(c.yurutucu());
  asio::any_io_executor cihaz_serit = asio::make_strand(c.yurutucu());
  auto [pc_soket, cihaz_soket] = bellek_cifti(pc_serit, pc, cihaz_serit, cihaz, MTU);
  auto pc_d = std::make_shared<BozanSoket::Denetim>();
  auto cihaz_d = std::make_shared<BozanSoket::Denetim>();
  auto sunucu = uc_nokta_kur(pc_serit, bozan({}, {}, 1, pc_d)(pc_serit, std::move(pc_soket)),
                             UcNoktaAyari{.sunucu = *kablo_sunucu_ayari(ekran::ALPN, t)});
  auto istemci = uc_nokta_kur(cihaz_serit, bozan({}, {}, 2, cihaz_d)(cihaz_serit, std::move(cihaz_soket)),
                              UcNoktaAyari{.istemci = *kablo_istemci_ayari(ekran::ALPN, t)});
  ASSERT_TRUE(sunucu && istemci);
  EXPECT_EQ((*sunucu)->yerel_adres(), pc);
  auto veri = ornek_veri(4 << 20, 9);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await (*istemci)->baglan(pc);
    auto k = co_await (*sunucu)->kabul();
    EXPECT_TRUE(b && k);
    if (!b || !k) co_return;
    EXPECT_EQ(k->uzak_adres(), cihaz);
    // The server opens the stream, so the bulk data flows from pc to device and pc_d sees the
    // full-size datagrams.
    auto g = co_await k->tek_yonlu_ac();
    EXPECT_TRUE(co_await hepsini_yaz(**g, veri));
    auto a = co_await (*b)->tek_yonlu_kabul();
    auto okunan = co_await (*a)->sonuna_kadar_oku(veri.size());
    EXPECT_TRUE(okunan && *okunan == veri);
  }(), 20s);
  // Full-size datagrams from the first one on, none larger, no probing for more.
  EXPECT_EQ(pc_d->en_buyuk_giden.load(), MTU);
  // The client mostly acknowledges, so its datagrams only need to stay within the MTU.
  EXPECT_LE(cihaz_d->en_buyuk_giden.load(), MTU);
  // The bound is 4194304 / 13500 = 310 datagrams at 90% fill, plus 50 of slack, so fewer than 360.
  EXPECT_LT(pc_d->giden_datagram.load(), veri.size() / (MTU * 9 / 10) + 50);
  (*sunucu)->kapat(0, "kablo bitti");
  (*istemci)->kapat(0, "");
}
