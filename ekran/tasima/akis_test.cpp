/*
 * Stream behaviour is exercised over a real client–server pair. The tests cover stream credit,
 * with streams opened one after another and many at once, and bidirectional echoes. They also
 * cover a write held back by the send window, reset and stop codes, and handles dropped before
 * finishing. Further tests check a read cancelled by a timeout and the length limit of
 * `sonuna_kadar_oku`. Each test drives its coroutine through Calistirici with a time limit.
 */
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include <limits>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/test/bellek_akis.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;
using namespace std::chrono_literals;


// ngtcp2 0.12 never hands back the credit of a stream the peer opened for sending only; without
// our own hand-back the 101st stream would never open.
TEST(TasimaAkis, YuzdenFazlaTekYonluAkisSirayla) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  c.calistir([&]() -> awaitable<void> {
    auto k = co_await u->bagla();
    auto veri = ornek_veri(1000);
    for (int i = 0; i < 300; ++i) {
      // Here the server opens the streams and the client accepts them. Each stream is read to its
      // end before the next is opened, so every stream depends on credit handed back for an
      // earlier one.
      auto g = co_await k.sunucu->tek_yonlu_ac();
      EXPECT_TRUE(g) << i;
      if (!g) break;
      EXPECT_TRUE(co_await hepsini_yaz(**g, veri));
      auto a = co_await k.istemci->tek_yonlu_kabul();
      EXPECT_TRUE(a);
      // A limit of 2000 leaves room above the 1000 bytes sent.
      auto okunan = co_await (*a)->sonuna_kadar_oku(2000);
      EXPECT_EQ(*okunan, veri);
    }
  }(), 20s);
}

// More streams at once than the peer allows: the surplus waits for credit, then everything arrives.
TEST(TasimaAkis, AkisSiniriAsilincaAcmaKrediBekler) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  c.calistir([&]() -> awaitable<void> {
    auto k = co_await u->bagla();
    auto ex = co_await asio::this_coro::executor;
    // All 250 senders start at once, so most of them must wait for stream credit.
    constexpr int ADET = 250;
    auto gonder = [](BaglantiPtr b, int i) -> awaitable<bool> {
      auto g = co_await b->tek_yonlu_ac();
      if (!g) co_return false;
      auto veri = ornek_veri(20000, static_cast<std::uint32_t>(i));
      co_return bool(co_await hepsini_yaz(**g, veri));
    };
    std::vector<std::future<bool>> gonderenler;
    for (int i = 0; i < ADET; ++i) gonderenler.push_back(asio::co_spawn(ex, gonder(k.istemci, i), asio::use_future));
    // Accept order need not follow spawn order, so the data is compared as sets. Seed `i` makes
    // each stream's bytes distinct.
    std::set<std::vector<std::uint8_t>> beklenen, gelen;
    for (int i = 0; i < ADET; ++i) beklenen.insert(ornek_veri(20000, static_cast<std::uint32_t>(i)));
    for (int i = 0; i < ADET; ++i) {
      auto a = co_await k.sunucu->tek_yonlu_kabul();
      EXPECT_TRUE(a);
      if (!a) co_return;
      // The 30000 limit is above the 20000 bytes each stream carries.
      auto okunan = co_await (*a)->sonuna_kadar_oku(30000);
      EXPECT_TRUE(okunan);
      if (okunan) gelen.insert(*okunan);
    }
    EXPECT_EQ(gelen, beklenen);
    for (auto& g : gonderenler) EXPECT_TRUE(g.get());
  }(), 20s);
}

TEST(TasimaAkis, CiftYonluAkisIkiYondenDeTasir) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  c.calistir([&]() -> awaitable<void> {
    auto k = co_await u->bagla();
    // Each side opens one and answers the other's with what it received, reversed.
    for (bool istemci_acar : {true, false}) {
      auto& acan = istemci_acar ? *k.istemci : *k.sunucu;
      auto& kabul_eden = istemci_acar ? *k.sunucu : *k.istemci;
      auto a = co_await acan.cift_yonlu_ac();
      EXPECT_TRUE(a);
      auto soru = ornek_veri(300000, 7);
      EXPECT_TRUE(co_await hepsini_yaz(*a->gonder, soru));
      auto b = co_await kabul_eden.cift_yonlu_kabul();
      EXPECT_TRUE(b);
      // Both ends must see the same stream ID.
      EXPECT_EQ(b->gonder->kimlik(), a->gonder->kimlik());
      auto gelen = co_await b->al->sonuna_kadar_oku(soru.size());
      EXPECT_TRUE(gelen && *gelen == soru);
      std::reverse(gelen->begin(), gelen->end());
      EXPECT_TRUE(co_await hepsini_yaz(*b->gonder, *gelen));
      auto cevap = co_await a->al->sonuna_kadar_oku(soru.size());
      std::reverse(soru.begin(), soru.end());
      EXPECT_TRUE(cevap && *cevap == soru);
    }
  }(), 20s);
}

// One write larger than the connection's send window waits for acknowledgements instead of
// buffering everything; a slow reader holds it back, and every byte still arrives in order.
TEST(TasimaAkis, PenceredenBuyukYazmaOkuyucuyuBekler) {
  Calistirici c;
  auto t = tasima_ayari();
  // An 8 MiB write is eight times this window, and the stream window is smaller still.
  t->gonderme_penceresi = 1'000'000;
  t->akis_penceresi = 200'000;
  auto u = UcCifti::kur(c.yurutucu(), TestEsiAyari{.tasima = t}, t);
  c.calistir([&]() -> awaitable<void> {
    auto k = co_await u->bagla();
    auto veri = ornek_veri(8 << 20, 3);
    auto ex = co_await asio::this_coro::executor;
    auto g = co_await k.istemci->tek_yonlu_ac();
    Arkaplan yazan(ex, hepsini_yaz(**g, veri));
    auto a = co_await k.sunucu->tek_yonlu_kabul();
    co_await uyu(200ms);  // the writer is stuck on the window meanwhile
    // The reader starts only after the writer has waited 200 ms on the window.
    auto okunan = co_await (*a)->sonuna_kadar_oku(veri.size());
    EXPECT_TRUE(okunan && *okunan == veri);
    EXPECT_TRUE(co_await yazan.sonuc());
  }(), 20s);
}

TEST(TasimaAkis, BekleyenOkuyucuSifirlamaKodunuAlir) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  c.calistir([&]() -> awaitable<void> {
    auto k = co_await u->bagla();
    auto g = co_await k.istemci->tek_yonlu_ac();
    std::vector<std::uint8_t> bas{1, 2, 3};
    EXPECT_TRUE(co_await (*g)->yaz(bas));
    auto a = co_await k.sunucu->tek_yonlu_kabul();
    std::vector<std::uint8_t> tampon(10);
    // The first three bytes are read normally, so the read started next has nothing to take and
    // waits.
    EXPECT_EQ(*co_await (*a)->oku(tampon), 3u);
    auto ex = co_await asio::this_coro::executor;
    Arkaplan okuyan(ex, (*a)->oku(tampon));
    co_await uyu(30ms);
    (*g)->sifirla(7);
    auto sonuc = co_await okuyan.sonuc();
    EXPECT_FALSE(sonuc);
    if (!sonuc) {
      // The pending read must end with an error whose message carries the reset code.
      EXPECT_NE(sonuc.error().mesaj.find("kod 7"), std::string::npos) << sonuc.error().mesaj;
    }
    // Writing on the reset send half must fail.
    EXPECT_FALSE(co_await (*g)->yaz(bas));
    // The connection is unharmed.
    auto g2 = co_await k.istemci->tek_yonlu_ac();
    EXPECT_TRUE(co_await hepsini_yaz(**g2, bas));
    auto a2 = co_await k.sunucu->tek_yonlu_kabul();
    EXPECT_EQ(*co_await (*a2)->sonuna_kadar_oku(10), bas);
  }(), 10s);
}

TEST(TasimaAkis, DurdurulanAkisinYazariHataAlir) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  c.calistir([&]() -> awaitable<void> {
    auto k = co_await u->bagla();
    auto a = co_await k.istemci->cift_yonlu_ac();
    auto parca = ornek_veri(100000);
    EXPECT_TRUE(co_await a->gonder->yaz(parca));
    auto b = co_await k.sunucu->cift_yonlu_kabul();
    // The server stops reading with code 9. The writer learns of it only through later writes.
    b->al->durdur(9);
    ortak::Sonuc<> son;
    // The loop makes up to 200 writes of 100,000 bytes with a 1 ms pause between them, and stops
    // at the first failure.
    for (int i = 0; i < 200 && son; ++i) {
      son = co_await a->gonder->yaz(parca);
      co_await uyu(1ms);
    }
    EXPECT_FALSE(son);
    if (!son) {
      EXPECT_NE(son.error().mesaj.find("durduruldu"), std::string::npos) << son.error().mesaj;
    }
  }(), 10s);
}

// A send half dropped without finishing is reset, so the reader never takes it for complete;
// one finished and dropped is delivered whole.
TEST(TasimaAkis, BitirilmedenBirakilanAkisSifirlanir) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  c.calistir([&]() -> awaitable<void> {
    auto k = co_await u->bagla();
    auto veri = ornek_veri(5000);
    {
      auto g = co_await k.istemci->tek_yonlu_ac();
      // This handle is dropped at the end of the scope without being finished, which resets the
      // stream with code 0.
      EXPECT_TRUE(co_await (*g)->yaz(veri));
    }
    {
      auto g = co_await k.istemci->tek_yonlu_ac();
      EXPECT_TRUE(co_await hepsini_yaz(**g, veri));
    }
    // Streams are accepted in opening order, so this is the unfinished one; reading it to its end
    // must fail.
    auto yarim = co_await k.sunucu->tek_yonlu_kabul();
    EXPECT_FALSE(co_await (*yarim)->sonuna_kadar_oku(10000));
    auto tam = co_await k.sunucu->tek_yonlu_kabul();
    auto okunan = co_await (*tam)->sonuna_kadar_oku(10000);
    EXPECT_TRUE(okunan && *okunan == veri);
  }(), 10s);
}

// A caller may give up waiting (a time limit around a read); nothing is lost and the stream goes on.
TEST(TasimaAkis, IptalEdilenOkumaAkisiBozmaz) {
  using namespace asio::experimental::awaitable_operators;
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  c.calistir([&]() -> awaitable<void> {
    auto k = co_await u->bagla();
    auto g = co_await k.istemci->tek_yonlu_ac();
    std::vector<std::uint8_t> bir{1};
    EXPECT_TRUE(co_await (*g)->yaz(bir));
    auto a = co_await k.sunucu->tek_yonlu_kabul();
    std::vector<std::uint8_t> tampon(10);
    EXPECT_EQ(*co_await (*a)->oku(tampon), 1u);
    // Index 1 means the 50 ms timer won the race and the read was cancelled.
    auto yaris = co_await ((*a)->oku(tampon) || uyu(50ms));
    EXPECT_EQ(yaris.index(), 1u);
    std::vector<std::uint8_t> iki{2, 3};
    EXPECT_TRUE(co_await hepsini_yaz(**g, iki));
    // The cancelled read must not have consumed or lost any bytes.
    EXPECT_EQ(*co_await (*a)->sonuna_kadar_oku(10), iki);
  }(), 10s);
}

TEST(TasimaAkis, SonunaKadarOkuSiniriUygular) {
  struct Satir {
    std::size_t boyut;
    std::size_t sinir;
    bool basarili;
  };
  const std::vector<Satir> tablo{
      {0, 0, true},
      {1, 0, false},
      {200000, 200000, true},
      {200001, 200000, false},
      {200000, std::numeric_limits<std::size_t>::max(), true},
  };
  asio::io_context io;
  for (auto& s : tablo) {
    auto akis = ekran::test::bellek_akis(io.get_executor(), 70000);
    std::vector<std::uint8_t> veri(s.boyut);
    // `i * 7` truncated to a byte gives a repeating pattern, so bytes that are misplaced or
    // repeated do not compare equal.
    for (std::size_t i = 0; i < veri.size(); ++i) veri[i] = static_cast<std::uint8_t>(i * 7);
    akis.boru->ekle(veri);
    akis.boru->bitir();
    auto r = ekran::test::calistir(io, akis.al->sonuna_kadar_oku(s.sinir));
    ASSERT_EQ(r.has_value(), s.basarili) << s.boyut << " / " << s.sinir;
    if (r)
      EXPECT_EQ(*r, veri);
    else
      EXPECT_EQ(r.error().mesaj, fmt::format("akış çok uzun ({} bayttan fazla)", s.sinir));
  }
}
