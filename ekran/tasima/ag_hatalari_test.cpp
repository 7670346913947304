// The network misbehaves in the manner of the public QUIC interop scenarios: loss, corruption,
// truncation, duplication, replay, reordering, blackouts. Faults are seeded, so a failing run can
// be repeated with the same seed.
#include <gtest/gtest.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;
using namespace std::chrono_literals;

namespace {

// Server and client each get their own fault-injecting socket wrapper. Each wrapper has its own
// Denetim, kept here so a test can turn on `karanlik` or read the byte counters while the run is
// going. The client's seed is the test seed plus 1000, so the two directions draw different faults
// from one test seed.
struct BozukAg {
  std::shared_ptr<BozanSoket::Denetim> sunucu_d = std::make_shared<BozanSoket::Denetim>();
  std::shared_ptr<BozanSoket::Denetim> istemci_d = std::make_shared<BozanSoket::Denetim>();
  std::unique_ptr<UcCifti> u;

  // By parameter position, the `_giden` settings apply to datagrams a side sends and the `_gelen`
  // settings to those it receives; both incoming settings default to no faults. `t` goes to both
  // ends.
  BozukAg(Calistirici& c, Bozma sunucu_giden, Bozma istemci_giden, std::uint64_t tohum, TasimaAyariPtr t = nullptr,
          Bozma sunucu_gelen = {}, Bozma istemci_gelen = {})
      : u(UcCifti::kur(c.yurutucu(),
                       TestEsiAyari{.tasima = t, .sarici = bozan(istemci_giden, istemci_gelen, tohum + 1000, istemci_d)},
                       t, bozan(sunucu_giden, sunucu_gelen, tohum, sunucu_d))) {}
};

// `veri` from the client to the server on one stream; true when it arrives whole.
awaitable<bool> aktar(Baglanti& istemci, Baglanti& sunucu, const std::vector<std::uint8_t>& veri) {
  auto g = co_await istemci.tek_yonlu_ac();
  if (!g) co_return false;
  // The write runs in the background because it can wait on the send window and stream credit.
  // Only the server draining the stream below lets it go on.
  Arkaplan yazan(co_await asio::this_coro::executor, hepsini_yaz(**g, veri));
  auto a = co_await sunucu.tek_yonlu_kabul();
  if (!a) co_return false;
  // The limit is the expected size, so a stream that is longer than `veri` fails instead of
  // comparing equal by chance.
  auto okunan = co_await (*a)->sonuna_kadar_oku(veri.size());
  // The writer is awaited only after the read has finished, so both results are checked and
  // neither coroutine outlives the other.
  auto yazildi = co_await yazan.sonuc();
  EXPECT_TRUE(yazildi) << (yazildi ? "" : yazildi.error().mesaj);
  EXPECT_TRUE(okunan) << (okunan ? "" : okunan.error().mesaj);
  co_return okunan && *okunan == veri;
}

}  // namespace

// With 30% loss in each direction, three seeds must all finish the handshake. Both ends must then
// report the same `kanal_bagi`.
TEST(TasimaAgHatalari, ElSikismaIkiYondeYuzdeOtuzKayiptaTamamlanir) {
  Calistirici c;
  for (std::uint64_t tohum : {1, 2, 3}) {
    BozukAg ag(c, Bozma{.kayip = 0.3}, Bozma{.kayip = 0.3}, tohum);
    c.calistir([&]() -> awaitable<void> {
      auto b = co_await ag.u->esi.baglan(ag.u->sunucu->yerel_adres());
      EXPECT_TRUE(b) << "tohum " << tohum << ": " << (b ? "" : b.error().mesaj);
      auto k = co_await ag.u->sunucu->kabul();
      // `k` and `b` are tested before they are dereferenced, so a failed handshake is reported
      // instead of crashing.
      EXPECT_TRUE(k && b && k->kanal_bagi() == (*b)->kanal_bagi()) << "tohum " << tohum;
    }(), 30s);
  }
}

TEST(TasimaAgHatalari, YirmiMiBBozukAgdaEksiksizUlasir) {
  struct Satir {
    const char* ne;
    Bozma giden, gelen;
  };
  // Each row's `giden` faults are applied to what both sides send, and its `gelen` faults to what
  // both sides receive.
  const Satir tablo[] = {
      {"%2 kayıp", Bozma{.kayip = 0.02}, {}},
      {"%2 bozulma", Bozma{.bozma = 0.02}, {}},
      {"kesilme, çoğalma, eski datagram tekrarı", {}, Bozma{.kesme = 0.01, .cogaltma = 0.02, .eski_tekrar = 0.02}},
      {"gecikme ve sıra bozulması", Bozma{.gecikme = 500us, .sarsinti = 2ms}, {}},
  };
  // 20 << 20 is 20,971,520 bytes, generated with seed 5.
  auto veri = ornek_veri(20 << 20, 5);
  Calistirici c;
  std::uint64_t tohum = 11;
  for (auto& s : tablo) {
    // The pre-increment gives the four rows seeds 12, 13, 14 and 15.
    BozukAg ag(c, s.giden, s.giden, ++tohum, nullptr, s.gelen, s.gelen);
    c.calistir([&]() -> awaitable<void> {
      auto b = co_await ag.u->bagla();
      EXPECT_TRUE(co_await aktar(*b.istemci, *b.sunucu, veri)) << s.ne;
    }(), 60s);
  }
}

// A blackout shorter than the idle time-out is survived; timings are scaled down from 5 s of
// darkness and 15 s of idle time-out.
TEST(TasimaAgHatalari, KisaKararmaAtlatilir) {
  // The timings are a tenth of the 15 s and 5 s named above: 1500 ms here, and the 500 ms of
  // darkness in the read loop below.
  auto t = kisa_tasima(1500ms, 500ms);
  Calistirici c;
  BozukAg ag(c, {}, {}, 21, t);
  auto veri = ornek_veri(8 << 20, 6);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await ag.u->bagla();
    auto g = co_await b.istemci->tek_yonlu_ac();
    Arkaplan yazan(co_await asio::this_coro::executor, hepsini_yaz(**g, veri));
    auto a = co_await b.sunucu->tek_yonlu_kabul();
    std::vector<std::uint8_t> okunan;
    std::vector<std::uint8_t> tampon(64 * 1024);
    bool karardi = false;
    for (;;) {
      auto n = co_await (*a)->oku(tampon);
      EXPECT_TRUE(n) << (n ? "" : n.error().mesaj);
      if (!n || *n == 0) break;
      okunan.insert(okunan.end(), tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(*n));
      // The blackout starts once more than 8,388,608 / 3 = 2,796,202 bytes have been read.
      // `karardi` makes it happen only once.
      if (!karardi && okunan.size() > veri.size() / 3) {
        karardi = true;
        // Only the client's wrapper goes dark. The reader itself sleeps through the blackout, so
        // nothing is drained meanwhile either.
        ag.istemci_d->karanlik = true;
        co_await uyu(500ms);
        ag.istemci_d->karanlik = false;
      }
    }
    // Every byte in order after the blackout means the data lost in the dark was sent again.
    EXPECT_TRUE(okunan == veri);
    EXPECT_TRUE(co_await yazan.sonuc());
  }(), 30s);
}

TEST(TasimaAgHatalari, BostaKalmaSuresindenUzunKararmaIkiUcuKapatir) {
  auto t = kisa_tasima(500ms, 150ms);
  Calistirici c;
  BozukAg ag(c, {}, {}, 31, t);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await ag.u->bagla();
    auto g = co_await b.istemci->tek_yonlu_ac();
    auto veri = ornek_veri(1 << 20);
    Arkaplan yazan(co_await asio::this_coro::executor, hepsini_yaz(**g, veri));
    // The client is never lit again, so the connection can only end by timing out.
    ag.istemci_d->karanlik = true;
    auto bas = std::chrono::steady_clock::now();
    auto sunucu_son = co_await b.sunucu->kapanis();
    auto istemci_son = co_await b.istemci->kapanis();
    // Both ends must have closed within 3 s of the darkness starting.
    EXPECT_LT(std::chrono::steady_clock::now() - bas, 3s);
    for (auto* son : {&sunucu_son, &istemci_son}) {
      // Neither end may record the close as coming from the application or from the peer.
      EXPECT_FALSE(son->uygulama);
      EXPECT_FALSE(son->uzaktan);
    }
    // The writer's result is not checked, since it may fail once the connection is gone.
    co_await yazan.sonuc();
    // Opening a stream on the closed connection must fail.
    EXPECT_FALSE(co_await b.istemci->tek_yonlu_ac());
  }(), 20s);
}

// Before the client's address is validated the server may send at most three times what it got.
// Every client datagram after the first is dropped, so validation never happens while the
// server keeps retransmitting its first flight.
TEST(TasimaAgHatalari, SunucuDogrulanmamisAdreseUcKatindanFazlaGondermez) {
  Calistirici c;
  auto sunucu_d = std::make_shared<BozanSoket::Denetim>();
  auto ilk = std::make_shared<std::atomic<int>>(0);
  // Everything the server sends passes. Of what it receives, only the first datagram passes,
  // because the shared counter is 0 only on the first call.
  sunucu_d->suzgec = [ilk](Yon y, std::span<const std::uint8_t>) { return y == Yon::Giden || (*ilk)++ == 0; };
  // Only the server's socket is wrapped; the client is left as it is.
  auto u = UcCifti::kur(c.yurutucu(), {}, nullptr, bozan({}, {}, 41, sunucu_d));
  c.calistir([&]() -> awaitable<void> {
    Arkaplan baglanti(co_await asio::this_coro::executor, u->esi.baglan(u->sunucu->yerel_adres()));
    // The 2.5 s give the server time to retransmit its first flight several times. Closing the
    // client's endpoint then ends the pending connect.
    co_await uyu(2500ms);
    u->esi.uc_nokta->kapat(0, "");
    co_await baglanti.sonuc();
  }(), 20s);
  auto alinan = sunucu_d->gelen_bayt.load();
  auto gonderilen = sunucu_d->giden_bayt.load();
  // A client's first QUIC datagram is padded to at least 1200 bytes, so the one that passed counts
  // at least that much.
  EXPECT_GE(alinan, 1200u);
  EXPECT_GT(gonderilen, alinan);
  // This is the three-times limit named above.
  EXPECT_LE(gonderilen, 3 * alinan);
}
