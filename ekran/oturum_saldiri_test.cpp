// A stranger on the network attacks the host's endpoint while a known tablet streams: from an
// address of its own it opens more connections than one address may hold, and on each as many
// unidirectional streams as it is let, each filled with a whole stream window that the host never
// reads. The host's heap stays bounded, the extra connections are refused and closed, and the
// tablet's session goes on.
#include <algorithm>
#include <atomic>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "ekran/tasima/test/yigin.hpp"
#include "ekran/test/oturum_duzeni.hpp"
#include "ekran/test/saldirgan.hpp"

using namespace ekran;
using namespace ekran::test;
using namespace std::chrono_literals;
using tasima::awaitable;

namespace {

// Counts the video frames of a session until its connection ends.
awaitable<void> kare_say(tasima::BaglantiPtr b, std::shared_ptr<std::atomic<std::size_t>> sayi) {
  for (;;) {
    auto k = co_await kare_al(*b);
    if (!k) co_return;
    ++*sayi;
  }
}

}  // namespace

TEST(OturumSaldiri, YabancininBaglantilariVeAkislariHostBelleginiSinirliTutarOturumSurer) {
  OturumDuzeni d({.tasima = Tasima::Quic});
  auto tablet = kimlik_uret();
  d.tani(tablet);
  // Twelve connections from one address, ten streams of 1.25 MB on each.
  auto saldirgan = Saldirgan::kur(d.calisma.yurutucu(), {.baglanti = 12, .tek_yonlu = 10});
  ASSERT_TRUE(saldirgan);
  auto kareler = std::make_shared<std::atomic<std::size_t>>(0);

  d.calistir([&]() -> awaitable<void> {
    auto tb = co_await d.kabul_edilmis(tablet);
    asio::co_spawn(co_await asio::this_coro::executor, kare_say(tb.baglanti(), kareler), asio::detached);
    for (int i = 0; i < 500 && *kareler < 5; ++i) co_await tasima::test::uyu(10ms);
    EXPECT_GE(*kareler, 5u);

    const auto bas = tasima::test::yigin_bayt();
    const auto kare_bas = kareler->load();
    saldirgan->baslat(d.uc->yerel_adres());
    // Every attempt is answered at once, accepted or refused with a close: none is left to a
    // handshake time-out.
    for (int i = 0; i < 500 && !saldirgan->yanitlandi(); ++i) co_await tasima::test::uyu(10ms);
    EXPECT_TRUE(saldirgan->yanitlandi());
    // On loopback the streams' data would reach the host well within this time; the peak counts.
    std::size_t en_cok = bas;
    for (int i = 0; i < 30; ++i) {
      co_await tasima::test::uyu(50ms);
      en_cok = std::max(en_cok, tasima::test::yigin_bayt());
    }
    const auto kare_saldirida = kareler->load() - kare_bas;

    EXPECT_EQ(saldirgan->durum().baglanan, tasima::KabulSinirlari{}.adres_basina);
    EXPECT_EQ(saldirgan->durum().akis, 0u);  // the host grants no unidirectional stream
    EXPECT_LT(en_cok - bas, std::size_t{32} << 20) << "saldırıda yığın " << (en_cok - bas) / 1024 << " KiB arttı";
    EXPECT_GT(kare_saldirida, 0u);

    // The tablet's session is still whole: it leaves as usual.
    saldirgan->kapat();
    EXPECT_TRUE(co_await tb.ayril());
    auto v = co_await d.koptuya_kadar();
    EXPECT_EQ(std::get<olay::Koptu>(v.back()).neden, "bitti");
  }());
  saldirgan->kapat();
}
