// The cable socket alone, between two channels the test holds in place of the threads.
#include "ekran/kablo/kablo_soketi.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

using namespace ekran::kablo;
using namespace std::chrono_literals;
using ekran::tasima::AlinanDatagram;
using Baytlar = std::vector<std::uint8_t>;

namespace {

struct SoketDuzeni {
  std::optional<ortak::Gonderici<Datagram>> gelen;  // what "kablo-oku" would send
  std::optional<ortak::Alici<Datagram>> giden;      // what "kablo-yaz" would take
  std::shared_ptr<int> durdurma = std::make_shared<int>(0);  // the link's reading was stopped
  std::shared_ptr<HatDurumu> durum = std::make_shared<HatDurumu>([d = durdurma] { ++*d; });
  std::unique_ptr<KabloSoketi> soket;

  SoketDuzeni() {
    auto [gg, ga] = ortak::kanal<Datagram>(KABLO_KANAL_KAPASITESI);
    auto [cg, ca] = ortak::kanal<Datagram>(KABLO_KANAL_KAPASITESI);
    gelen.emplace(std::move(gg));
    giden.emplace(std::move(ca));
    soket = std::make_unique<KabloSoketi>(KABLO_SUNUCU_ADRESI, KABLO_ISTEMCI_ADRESI, std::move(ga), std::move(cg),
                                          durum);
  }

  void koy(std::size_t adet) {
    for (std::size_t i = 0; i < adet; ++i) ASSERT_TRUE(gelen->gonder_dene(Baytlar{static_cast<std::uint8_t>(i)}));
  }
};

struct Yerler {
  std::vector<std::uint8_t> alan;
  std::vector<AlinanDatagram> yerler;
  explicit Yerler(std::size_t adet, std::size_t boy = KABLO_MTU) : alan(adet * boy), yerler(adet) {
    for (std::size_t i = 0; i < adet; ++i) yerler[i].tampon = std::span(alan).subspan(i * boy, boy);
  }
};

// Runs one receive call on an io_context for at most `sure`; none when it did not complete.
std::optional<ortak::Sonuc<std::size_t>> al(asio::io_context& ctx, KabloSoketi& s, Yerler& y,
                                            std::chrono::milliseconds sure = 10s) {
  std::optional<ortak::Sonuc<std::size_t>> sonuc;
  asio::co_spawn(ctx, [&]() -> asio::awaitable<void> { sonuc = co_await s.al(y.yerler); }, asio::detached);
  ctx.restart();
  ctx.run_for(sure);
  return sonuc;
}

}  // namespace

TEST(KabloSoketi, AlmaCagrisiHazirOlanlariYerlerKadarAlir) {
  struct Satir {
    std::size_t yer, kuyruk, beklenen;
  };
  const Satir tablo[] = {{1, 10, 1}, {4, 10, 4}, {4, 2, 2}};
  for (auto& s : tablo) {
    SCOPED_TRACE(testing::Message() << s.yer << " yer, " << s.kuyruk << " datagram");
    SoketDuzeni d;
    d.koy(s.kuyruk);
    asio::io_context ctx;
    Yerler y(s.yer);
    auto n = al(ctx, *d.soket, y);
    ASSERT_TRUE(n && *n);
    EXPECT_EQ(**n, s.beklenen);
    for (std::size_t i = 0; i < **n; ++i) {
      EXPECT_EQ(y.yerler[i].uzunluk, 1u);
      EXPECT_EQ(y.yerler[i].tampon[0], i);
      EXPECT_EQ(y.yerler[i].kaynak, KABLO_ISTEMCI_ADRESI);
    }
  }
}

TEST(KabloSoketi, BosKuyruktaBeklerIlkDatagramlaUyanir) {
  SoketDuzeni d;
  asio::io_context ctx;
  Yerler y(4);
  std::thread gonderen([&] {
    std::this_thread::sleep_for(20ms);
    d.koy(1);
  });
  auto n = al(ctx, *d.soket, y);
  gonderen.join();
  ASSERT_TRUE(n && *n);
  EXPECT_EQ(**n, 1u);
}

TEST(KabloSoketi, UzunDatagramKesilirBosDatagramSifirUzunlukta) {
  SoketDuzeni d;
  Baytlar uzun(16000, 0x77);
  ASSERT_TRUE(d.gelen->gonder_dene(uzun));
  ASSERT_TRUE(d.gelen->gonder_dene(Baytlar{}));
  asio::io_context ctx;
  Yerler y(2);
  auto n = al(ctx, *d.soket, y);
  ASSERT_TRUE(n && *n);
  ASSERT_EQ(**n, 2u);
  EXPECT_EQ(y.yerler[0].uzunluk, KABLO_MTU);
  EXPECT_EQ(y.yerler[1].uzunluk, 0u);
  EXPECT_EQ(d.soket->yerel_adres(), KABLO_SUNUCU_ADRESI);
  EXPECT_EQ(d.soket->en_buyuk_yuk(), 15000u);
}

TEST(KabloSoketi, OkuyucuBitinceSessizKalirKapatilincaHataVerir) {
  SoketDuzeni d;
  d.koy(1);
  d.gelen.reset();  // "kablo-oku" has ended after one datagram
  asio::io_context ctx;
  Yerler y(4);
  auto n = al(ctx, *d.soket, y);
  ASSERT_TRUE(n && *n);
  EXPECT_EQ(**n, 1u);
  // Nothing more will come: the call waits and never reports the channel's end.
  std::optional<ortak::Sonuc<std::size_t>> sonraki;
  asio::co_spawn(ctx, [&]() -> asio::awaitable<void> { sonraki = co_await d.soket->al(y.yerler); }, asio::detached);
  ctx.restart();
  ctx.run_for(50ms);
  EXPECT_FALSE(sonraki);
  // The endpoint's close ends it and lets "kablo-yaz" end; the link's reading stops once that has.
  asio::post(ctx, [&] { d.soket->kapat(); });
  ctx.restart();
  ctx.run_for(10s);
  ASSERT_TRUE(sonraki);
  EXPECT_FALSE(*sonraki);
  EXPECT_EQ(d.giden->al_dene().error(), ortak::KanalHatasi::Kapali);
  EXPECT_TRUE(d.durum->durduruldu());
  EXPECT_EQ(*d.durdurma, 0);
  d.durum->yazici_bitti();
  EXPECT_EQ(*d.durdurma, 1);
  d.soket->kapat();
  EXPECT_EQ(*d.durdurma, 1);
}

TEST(KabloSoketi, GondermeHicBeklemezDoluysaDatagramGider) {
  SoketDuzeni d;
  for (std::size_t i = 0; i < KABLO_KANAL_KAPASITESI; ++i) {
    Baytlar v{static_cast<std::uint8_t>(i)};
    EXPECT_TRUE(d.soket->gonder(KABLO_ISTEMCI_ADRESI, v, v.size()));
  }
  Baytlar fazla{0xFF, 0xFF};
  EXPECT_TRUE(d.soket->gonder(KABLO_ISTEMCI_ADRESI, fazla, fazla.size()));
  // Ready for writing however full the queue is.
  asio::io_context ctx;
  std::optional<ortak::Sonuc<>> hazir;
  asio::co_spawn(ctx, [&]() -> asio::awaitable<void> { hazir = co_await d.soket->yazilabilir(); }, asio::detached);
  ctx.run();
  EXPECT_TRUE(hazir && *hazir);
  // The 256 older ones, in order; the extra one is gone.
  for (std::size_t i = 0; i < KABLO_KANAL_KAPASITESI; ++i) {
    EXPECT_EQ(*d.giden->al_dene(), Baytlar{static_cast<std::uint8_t>(i)});
  }
  EXPECT_EQ(d.giden->al_dene().error(), ortak::KanalHatasi::Bos);
  // After "kablo-yaz" has ended every send still succeeds and sends nothing.
  d.giden.reset();
  EXPECT_TRUE(d.soket->gonder(KABLO_ISTEMCI_ADRESI, fazla, fazla.size()));
}
