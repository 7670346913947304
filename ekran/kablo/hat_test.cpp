// A link's threads on a real socket pair, counted by their names.
#include "ekran/kablo/hat.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include "ekran/kablo/iplikler.hpp"
#include "ekran/kablo/paket.hpp"
#include "ekran/kablo/soket_akisi.hpp"
#include "ekran/kablo/test/iplik_sayaci.hpp"
#include "ekran/kablo/test/kablo_cifti.hpp"
#include "ekran/kablo/test/sahte_akis.hpp"
#include "ekran/kablo/test/sayan_uc_nokta.hpp"
#include "ortak/test/bekle.hpp"

using namespace ekran::kablo;
using namespace ekran::kablo::test;
using ortak::test::bekle;
using namespace std::chrono_literals;
using Baytlar = std::vector<std::uint8_t>;

namespace {

// One link per test over a socket pair: the first end becomes the link's stream, and `karsi` plays
// the device.
struct HatDuzeni {
  ortak::Tanimlayici karsi;  // the device's end of the stream
  KabloHatti hat;

  HatDuzeni() {
    // The threads are detached, so counting them by name is the only way to see that a previous
    // test's link really ended.
    EXPECT_TRUE(kablo_iplikleri_bekle(0)) << "an earlier test left cable threads behind";
    auto cift = soket_cifti();
    if (!cift) throw std::runtime_error(cift.error().mesaj);
    karsi = std::move(cift->second);
    auto akis = soket_akisi(std::move(cift->first));
    auto h = kablo_hatti_kur(std::move(akis.okuyucu), std::move(akis.yazici), KABLO_SUNUCU_ADRESI,
                             KABLO_ISTEMCI_ADRESI);
    if (!h) throw std::runtime_error(h.error().mesaj);
    hat = std::move(*h);
  }

  void gonder(Baytlar d) { hat.soket->gonder(KABLO_ISTEMCI_ADRESI, d, d.size()); }

  // Every frame the device's end receives until the stream ends.
  std::vector<Baytlar> karsida_okunanlar() {
    // Takes `karsi` over, so this can run only once per fixture. It returns after
    // `kablo_paketi_oku` yields nothing, which means the stream has ended.
    TamponluOkuyucu okuyucu(soket_akisi(std::move(karsi)).okuyucu, OKUMA_TAMPONU);
    std::vector<Baytlar> v;
    while (auto y = kablo_paketi_oku(okuyucu)) v.push_back(std::move(*y));
    return v;
  }
};

}  // namespace

TEST(KabloHat, HerYondekiBozuklukTekKapanisVerir) {
  enum class Karsi { YazmayiBitirir, OkumayiBitirir, Kapanir };
  struct Satir {
    const char* ad;
    Karsi karsi;
    std::size_t kalan_iplik;  // still alive after the close: the one whose direction still works
  };
  // On a socket pair, SHUT_WR on the device's end gives the link's reader end of stream while
  // writing still works. SHUT_RD makes the link's writes fail while reading still works. Closing
  // breaks both directions.
  const Satir tablo[] = {
      {"okuma biter", Karsi::YazmayiBitirir, 1},
      {"yazma başarısız", Karsi::OkumayiBitirir, 1},
      {"ikisi birden", Karsi::Kapanir, 0},
  };
  for (auto& s : tablo) {
    SCOPED_TRACE(s.ad);
    asio::thread_pool havuz(1);
    auto uc = std::make_shared<SayanUcNokta>();
    {
      HatDuzeni d;
      ASSERT_TRUE(kablo_iplikleri_bekle(2));
      // The watchman runs on its own pool thread and closes `uc` once either cable thread signals
      // the end.
      asio::co_spawn(havuz, kablo_bekcisi(d.hat.son_sinyali, d.hat.durum, uc), asio::detached);
      switch (s.karsi) {
        case Karsi::YazmayiBitirir: ::shutdown(d.karsi.fd(), SHUT_WR); break;
        case Karsi::OkumayiBitirir: ::shutdown(d.karsi.fd(), SHUT_RD); break;
        case Karsi::Kapanir: (void)d.karsi.kapat(); break;
      }
      // The writer finds out when it has something to write.
      if (s.karsi != Karsi::YazmayiBitirir) d.gonder({1, 2, 3});
      ASSERT_TRUE(bekle([&] { return !uc->kapanislar().empty(); }));
      EXPECT_TRUE(kablo_iplikleri_bekle(s.kalan_iplik));
      // Set because the watchman saw the end while the program had not stopped the link.
      EXPECT_TRUE(d.hat.durum->kapandi());
      // The endpoint goes (the fake does not take its socket along): the rest ends too.
    }
    EXPECT_TRUE(kablo_iplikleri_bekle(0));
    havuz.join();
    // Exactly one close despite two threads that may each signal the end.
    EXPECT_EQ(uc->kapanislar(), (std::vector<std::pair<std::uint64_t, std::string>>{{0, "kablo koptu"}}));
  }
}

TEST(KabloHat, SoketGidinceKuyrukYazilirIpliklerBiter) {
  for (bool dusur : {false, true}) {
    SCOPED_TRACE(dusur ? "düşürülür" : "kapatılır");
    HatDuzeni d;
    ASSERT_TRUE(kablo_iplikleri_bekle(2));
    d.gonder({0xA1});
    d.gonder({});
    // The empty datagram checks that a zero-length payload survives as its own frame.
    d.gonder(Baytlar(15000, 0xA3));
    auto durum = d.hat.durum;
    if (dusur) {
      d.hat.soket.reset();
    } else {
      d.hat.soket->kapat();
    }
    // What was queued still reaches the device, then its stream ends: both threads are gone and the
    // socket with them.
    EXPECT_EQ(d.karsida_okunanlar(), (std::vector<Baytlar>{{0xA1}, {}, Baytlar(15000, 0xA3)}));
    EXPECT_TRUE(kablo_iplikleri_bekle(0));
    // The program ended the link and no watchman ran, so the state reads stopped rather than
    // closed.
    EXPECT_TRUE(durum->durduruldu());
    EXPECT_FALSE(durum->kapandi());
  }
}

TEST(KabloHat, GelenCercevelerSokettenDatagramOlarakAlinir) {
  HatDuzeni d;
  Baytlar uzun(16000);
  for (std::size_t i = 0; i < uzun.size(); ++i) uzun[i] = static_cast<std::uint8_t>(i);
  // Frames are written straight to the device's end with `cerceve`, without going through the
  // link's writer.
  for (auto& y : {Baytlar{}, uzun, Baytlar{0x42}}) ASSERT_TRUE(ortak::hepsini_yaz(d.karsi.fd(), cerceve(y)));

  asio::io_context ctx;
  std::vector<Baytlar> alinan;
  asio::co_spawn(ctx, [&]() -> asio::awaitable<void> {
    std::vector<std::uint8_t> alan(4 * KABLO_MTU);
    std::vector<ekran::tasima::AlinanDatagram> yerler(4);
    // Four receive slots of KABLO_MTU each, carved from one buffer.
    for (std::size_t i = 0; i < 4; ++i) yerler[i].tampon = std::span(alan).subspan(i * KABLO_MTU, KABLO_MTU);
    // One `al` may fill several slots, so the loop runs until all three datagrams have arrived.
    while (alinan.size() < 3) {
      auto n = co_await d.hat.soket->al(yerler);
      EXPECT_TRUE(n && *n >= 1);
      if (!n) co_return;
      for (std::size_t i = 0; i < *n; ++i) {
        EXPECT_EQ(yerler[i].kaynak, KABLO_ISTEMCI_ADRESI);
        alinan.emplace_back(yerler[i].tampon.begin(), yerler[i].tampon.begin() + static_cast<std::ptrdiff_t>(yerler[i].uzunluk));
      }
    }
  }, asio::detached);
  ctx.run();
  // Longer than the slot: its first 15000 bytes.
  EXPECT_EQ(alinan, (std::vector<Baytlar>{{}, Baytlar(uzun.begin(), uzun.begin() + KABLO_MTU), {0x42}}));
  // Dropping the socket stops the link; with nothing queued, both threads end.
  d.hat.soket.reset();
  EXPECT_TRUE(kablo_iplikleri_bekle(0));
}
