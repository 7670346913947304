// What a peer that has proven nothing can make an accepting endpoint hold: its unread streams stay
// within the connection window, it opens no unidirectional stream, one address holds a bounded
// number of connections, peers still in their handshake are bounded in number and time, and past a
// threshold a peer proves its address before it costs any state. Every refusal is a close the peer
// hears at once; so is the end of a connection dropped to make room for a newcomer.
#include <atomic>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/tasima/test/yigin.hpp"
#include "ortak/zaman_siniri.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;
using namespace std::chrono_literals;

namespace {

const asio::ip::udp::endpoint IKINCI_ADRES{asio::ip::make_address_v4("127.0.0.2"), 0};

// A stream filled with `veri` and held open, never finished, until its connection ends.
awaitable<void> doldurup_tut(BaglantiPtr b, std::shared_ptr<const std::vector<std::uint8_t>> veri) {
  auto a = co_await b->cift_yonlu_ac();
  if (!a) co_return;
  co_await a->gonder->yaz(*veri);
  co_await b->kapanis();
}

TestEsi esi_kur(Calistirici& c, TestEsiAyari ayar = {}) {
  auto e = TestEsi::kur(c.yurutucu(), std::move(ayar));
  if (!e) throw std::runtime_error(e.error().mesaj);
  return std::move(*e);
}

UcNoktaPtr sunucu_kur(Calistirici& c, KabulSinirlari sinir, SoketSarici sarici = {}) {
  auto s = test_sunucusu(c.yurutucu(), nullptr, std::move(sarici), ekran::ALPN, sinir);
  if (!s) throw std::runtime_error(s.error().mesaj);
  return std::move(*s);
}

// A refusal reaches the client as the server's close with CONNECTION_REFUSED.
bool reddedildi(const ortak::Sonuc<BaglantiPtr>& b) {
  return !b && b.error().mesaj.find("QUIC hata kodu 0x2") != std::string::npos;
}

}  // namespace

TEST(TasimaKabul, OkunmayanAkislarPencereyiAsamazPencereKabulleAcilirTekYonluAkisAcilamaz) {
  constexpr std::size_t AKIS = 10, BOY = 1'250'000;  // each a whole stream window
  const KabulSinirlari sinir{};
  Calistirici c;
  auto sunucu = sunucu_kur(c, sinir);
  // The peer's own send window is small, so what it queues itself stays out of the figure.
  auto t = tasima_ayari();
  t->gonderme_penceresi = 256 * 1024;
  auto esi = esi_kur(c, {.tasima = t});
  auto veri = std::make_shared<const std::vector<std::uint8_t>>(BOY, 0x42);
  c.calistir([&]() -> awaitable<void> {
    const auto bas = yigin_bayt();
    auto tutulan = [&]() -> awaitable<std::size_t> {
      // On loopback whatever the window lets through arrives well within this.
      co_await uyu(1s);
      co_return yigin_bayt() - bas;
    };
    auto b = co_await esi.baglan(sunucu->yerel_adres());
    auto k = co_await sunucu->kabul();  // through its handshake, but nobody takes its streams
    EXPECT_TRUE(b && k);
    if (!b || !k) co_return;
    auto ex = co_await asio::this_coro::executor;
    for (std::size_t i = 0; i < AKIS; ++i) asio::co_spawn(ex, doldurup_tut(*b, veri), asio::detached);
    auto tek_yonlu = [b = *b] { return b->tek_yonlu_ac(); };
    EXPECT_FALSE(co_await ortak::sure_sinirli(std::move(tek_yonlu), 200ms));
    // Not accepted by the session yet: a few control messages' worth.
    auto artis = co_await tutulan();
    EXPECT_LT(artis, sinir.kabulsuz_pencere + (std::size_t{1} << 20)) << "yığın " << artis / 1024 << " KiB arttı";
    // Accepted: the streams fill the whole connection window, and no more.
    k->kabul_edildi();
    artis = co_await tutulan();
    EXPECT_GT(artis, sinir.baglanti_penceresi - (std::size_t{512} << 10)) << "yığın " << artis / 1024 << " KiB arttı";
    EXPECT_LT(artis, sinir.baglanti_penceresi + (std::size_t{2} << 20)) << "yığın " << artis / 1024 << " KiB arttı";
    (*b)->kapat(0, "");
  }(), 20s);
  sunucu->kapat(0, "");
  esi.uc_nokta->kapat(0, "");
}

TEST(TasimaKabul, AzarAzYazilanCokAkisTasidigindanFazlaBellekTutmaz) {
  // Every stream a peer may open, each with a few hundred bytes: within the window, and the host's
  // buffers hold about what came.
  constexpr std::size_t AKIS = 100, BOY = 500;
  Calistirici c;
  auto sunucu = sunucu_kur(c, {});
  auto esi = esi_kur(c);
  auto veri = std::make_shared<const std::vector<std::uint8_t>>(BOY, 0x42);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await esi.baglan(sunucu->yerel_adres());
    auto k = co_await sunucu->kabul();
    EXPECT_TRUE(b && k);
    if (!b || !k) co_return;
    const auto bas = yigin_bayt();
    auto ex = co_await asio::this_coro::executor;
    for (std::size_t i = 0; i < AKIS; ++i) asio::co_spawn(ex, doldurup_tut(*b, veri), asio::detached);
    // What stays held once everything has arrived (starting a hundred streams costs a moment's more).
    co_await uyu(1s);
    const auto artis = yigin_bayt() - bas;
    // Both ends' stream state is in this too: several KiB a stream.
    EXPECT_LT(artis, AKIS * 12 * 1024) << "yığın " << artis / 1024 << " KiB arttı";
    (*b)->kapat(0, "");
  }(), 20s);
  sunucu->kapat(0, "");
  esi.uc_nokta->kapat(0, "");
}

TEST(TasimaKabul, AdresBasinaSiniriAsanBaglantiReddedilipKapatilir) {
  Calistirici c;
  auto sunucu = sunucu_kur(c, {.adres_basina = 2});
  auto a = esi_kur(c);
  auto b = esi_kur(c, {.yerel = IKINCI_ADRES});
  c.calistir([&]() -> awaitable<void> {
    auto a1 = co_await a.baglan(sunucu->yerel_adres());
    auto a2 = co_await a.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(a1 && a2);
    // The third from the same address hears its refusal; another address is not affected.
    auto a3 = co_await a.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(reddedildi(a3)) << (a3 ? "bağlandı" : a3.error().mesaj);
    auto b1 = co_await b.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(b1);
    // Once one of the address's connections has ended on the server, it may open another.
    if (!a1) co_return;
    BaglantiPtr s1;
    for (int i = 0; i < 3 && !s1; ++i) {
      auto k = co_await sunucu->kabul();
      if (k && k->kanal_bagi() == (*a1)->kanal_bagi()) s1 = k;
    }
    EXPECT_TRUE(s1);
    if (!s1) co_return;
    (*a1)->kapat(0, "");
    co_await s1->kapanis();
    auto a4 = co_await a.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(a4) << a4.error().mesaj;
  }(), 20s);
  sunucu->kapat(0, "");
  a.uc_nokta->kapat(0, "");
  b.uc_nokta->kapat(0, "");
}

TEST(TasimaKabul, ElSikisanCokkenIstemciAdresiniRetryIleKanitlar) {
  Calistirici c;
  auto retry = std::make_shared<std::atomic<int>>(0);
  auto denetim = std::make_shared<BozanSoket::Denetim>();
  denetim->suzgec = [retry](Yon yon, std::span<const std::uint8_t> d) {
    // A QUIC v1 long header of type Retry.
    if (yon == Yon::Giden && !d.empty() && (d[0] & 0xf0) == 0xf0) ++*retry;
    return true;
  };
  // Every new peer counts as one too many in its handshake.
  auto sunucu = sunucu_kur(c, {.dogrulama_esigi = 0}, bozan({}, {}, 1, denetim));
  auto esi = esi_kur(c);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await esi.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(b) << b.error().mesaj;
    auto k = co_await sunucu->kabul();
    if (!b || !k) co_return;
    const std::vector<std::uint8_t> veri{7, 8};
    auto a = co_await (*b)->cift_yonlu_ac();
    EXPECT_TRUE(a);
    if (!a) co_return;
    EXPECT_TRUE(co_await hepsini_yaz(*a->gonder, veri));
    auto ka = co_await k->cift_yonlu_kabul();
    EXPECT_TRUE(ka);
    if (!ka) co_return;
    auto okunan = co_await ka->al->sonuna_kadar_oku(10);
    EXPECT_TRUE(okunan && *okunan == veri);
  }(), 20s);
  EXPECT_EQ(retry->load(), 1);
  sunucu->kapat(0, "");
  esi.uc_nokta->kapat(0, "");
}

// A peer that stalls in its handshake: it follows the server's Retry, and once the server's first
// flight has come it sends nothing more (its own side of the handshake completes unheard), but it
// still hears what the server sends.
struct YarimAcik {
  struct Durum {
    std::atomic<bool> duydu{false};  // the server's flight (not a Retry) came
    std::atomic<bool> kapandi{false};
    KapanisBilgisi kapanis;  // once `kapandi`
  };
  std::shared_ptr<Durum> d = std::make_shared<Durum>();
  TestEsi esi;

  YarimAcik(Calistirici& c, const char* adres) : esi(kur(c, adres, d)) {}
  static TestEsi kur(Calistirici& c, const char* adres, std::shared_ptr<Durum> d) {
    auto denetim = std::make_shared<BozanSoket::Denetim>();
    denetim->suzgec = [d](Yon yon, std::span<const std::uint8_t> p) {
      if (yon == Yon::Giden) return !d->duydu.load();
      if (!p.empty() && (p[0] & 0xf0) != 0xf0) d->duydu = true;
      return true;
    };
    return esi_kur(c, {.yerel = {asio::ip::make_address_v4(adres), 0}, .sarici = bozan({}, {}, 3, denetim)});
  }
  static awaitable<void> dene(UcNoktaPtr uc, asio::ip::udp::endpoint host, std::shared_ptr<Durum> d) {
    auto b = co_await uc->baglan(host);
    if (b) {
      d->kapanis = co_await (*b)->kapanis();
    } else {
      d->kapanis.neden = b.error().mesaj;
    }
    d->kapandi = true;
  }
  // Starts the attempt and waits until the server has answered it.
  awaitable<void> baslat(asio::ip::udp::endpoint host) {
    asio::co_spawn(co_await asio::this_coro::executor, dene(esi.uc_nokta, host, d), asio::detached);
    for (int i = 0; i < 500 && !d->duydu; ++i) co_await uyu(10ms);
    EXPECT_TRUE(d->duydu);
  }
};

TEST(TasimaKabul, ElSikismaSuresiDolanBaglantiBirakilir) {
  // One connection per address: the stalled one keeps its address out until its handshake is given up.
  Calistirici c;
  auto sunucu = sunucu_kur(c, {.el_sikisma_suresi = 300ms, .adres_basina = 1});
  YarimAcik yarim(c, "127.0.0.2");
  auto diger = esi_kur(c, {.yerel = IKINCI_ADRES});
  c.calistir([&]() -> awaitable<void> {
    co_await yarim.baslat(sunucu->yerel_adres());
    auto b = co_await diger.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(reddedildi(b)) << (b ? "bağlandı" : b.error().mesaj);
    // The idle time-out is 15 s; the handshake's own limit ends it long before.
    co_await uyu(600ms);
    b = co_await diger.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(b) << b.error().mesaj;
  }(), 20s);
  sunucu->kapat(0, "");
  yarim.esi.uc_nokta->kapat(0, "");
  diger.uc_nokta->kapat(0, "");
}

TEST(TasimaKabul, ElSikisanYerleriDoluykenAdresiBosOlanEnKalabalikAdresinEnEskisininYeriniAlir) {
  Calistirici c;
  auto sunucu = sunucu_kur(c, {.el_sikisan = 3});
  YarimAcik a1(c, "127.0.0.2"), a2(c, "127.0.0.2"), b1(c, "127.0.0.3");
  auto a3 = esi_kur(c, {.yerel = {asio::ip::make_address_v4("127.0.0.2"), 0}});
  auto b2 = esi_kur(c, {.yerel = {asio::ip::make_address_v4("127.0.0.3"), 0}});
  auto yeni = esi_kur(c, {.yerel = {asio::ip::make_address_v4("127.0.0.4"), 0}});
  c.calistir([&]() -> awaitable<void> {
    co_await a1.baslat(sunucu->yerel_adres());
    co_await a2.baslat(sunucu->yerel_adres());
    // Two in their handshake are all one address may have.
    auto b = co_await a3.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(reddedildi(b)) << (b ? "bağlandı" : b.error().mesaj);
    co_await b1.baslat(sunucu->yerel_adres());
    // Every place is taken. A newcomer whose address already waits there takes none…
    b = co_await b2.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(reddedildi(b)) << (b ? "bağlandı" : b.error().mesaj);
    // … one from a new address takes the place of the oldest of the address with the most.
    b = co_await yeni.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(b) << b.error().mesaj;
    for (int i = 0; i < 500 && !a1.d->kapandi; ++i) co_await uyu(10ms);
    EXPECT_TRUE(a1.d->kapandi && a1.d->kapanis.kod == 0x2 && !a1.d->kapanis.uygulama) << a1.d->kapanis.neden;
    EXPECT_FALSE(a2.d->kapandi) << a2.d->kapanis.neden;
    EXPECT_FALSE(b1.d->kapandi) << b1.d->kapanis.neden;
  }(), 20s);
  sunucu->kapat(0, "");
  for (auto* e : {&a1.esi, &a2.esi, &b1.esi, &a3, &b2, &yeni}) e->uc_nokta->kapat(0, "");
}

TEST(TasimaKabul, BekleyenlerDoluykenKorunmayanlardanEnEskisiYerAcar) {
  // Three connections past their handshake that the session has not accepted fill the places; the
  // oldest is held on to, so the next oldest goes. Once one is accepted it no longer counts.
  Calistirici c;
  auto sunucu = sunucu_kur(c, {.kabulsuz = 3});
  auto adresli = [&](const char* adres) { return esi_kur(c, {.yerel = {asio::ip::make_address_v4(adres), 0}}); };
  auto a = adresli("127.0.0.2"), b = adresli("127.0.0.3"), y = adresli("127.0.0.4");
  c.calistir([&]() -> awaitable<void> {
    auto bagla = [&](TestEsi& e) -> awaitable<std::pair<BaglantiPtr, BaglantiPtr>> {
      auto istemci = co_await e.baglan(sunucu->yerel_adres());
      EXPECT_TRUE(istemci) << istemci.error().mesaj;
      if (!istemci) co_return std::pair<BaglantiPtr, BaglantiPtr>{};
      auto k = co_await sunucu->kabul();
      co_return std::pair{*istemci, k};
    };
    auto [a1, sa1] = co_await bagla(a);
    if (!sa1) co_return;
    sa1->korunsun();  // the session holds a place for it
    auto [a2, sa2] = co_await bagla(a);
    auto [b1, sb1] = co_await bagla(b);
    // A newcomer whose address has none waiting takes the place of the oldest that may go.
    auto [y1, sy1] = co_await bagla(y);
    if (!a2 || !y1) co_return;
    auto a2_kapanis = [a2] { return a2->kapanis(); };
    auto k = co_await ortak::sure_sinirli(std::move(a2_kapanis), 5s);
    EXPECT_TRUE(k && k->kod == 0x2 && !k->uygulama) << (k ? k->neden : "açık kaldı");
    // One whose address already has one waiting is refused.
    auto b2 = co_await b.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(reddedildi(b2)) << (b2 ? "bağlandı" : b2.error().mesaj);
    // Accepted, the newcomer makes room.
    sy1->kabul_edildi();
    co_await uyu(50ms);  // the word reaches the endpoint's strand
    b2 = co_await b.baglan(sunucu->yerel_adres());
    EXPECT_TRUE(b2) << b2.error().mesaj;
    // The one held on to and the others are untouched.
    for (auto* bag : {&a1, &b1, &y1}) {
      auto kapanis = [x = *bag] { return x->kapanis(); };
      EXPECT_FALSE(co_await ortak::sure_sinirli(std::move(kapanis), 100ms));
    }
  }(), 20s);
  sunucu->kapat(0, "");
  for (auto* e : {&a, &b, &y}) e->uc_nokta->kapat(0, "");
}

TEST(TasimaKabul, KabulEdilmeyenBaglantilarBitinceBellekSistemeVerilir) {
  Calistirici c;
  auto iade = std::make_shared<std::atomic<int>>(0);
  auto tls = sunucu_ayari(ekran::ALPN);
  ASSERT_TRUE(tls);
  auto u = udp_uc_noktasi(c.yurutucu(), {asio::ip::address_v4::loopback(), 0},
                          {.sunucu = std::move(*tls), .bellek_iadesi = [iade] { ++*iade; }});
  ASSERT_TRUE(u);
  auto sunucu = *u;
  auto esi = esi_kur(c);
  c.calistir([&]() -> awaitable<void> {
    // Strangers that leave: once, a while after the last.
    for (int i = 0; i < 3; ++i) {
      auto y = co_await esi.baglan(sunucu->yerel_adres());
      auto sy = co_await sunucu->kabul();
      if (!y || !sy) co_return;
      (*y)->kapat(0, "");
      co_await sy->kapanis();
    }
    for (int i = 0; i < 500 && *iade == 0; ++i) co_await uyu(10ms);
    co_await uyu(200ms);
    EXPECT_EQ(*iade, 1);
  }(), 20s);
  sunucu->kapat(0, "");
  esi.uc_nokta->kapat(0, "");
}

TEST(TasimaKabul, BaglantiPenceresiDolunceDuranAkisMaxDataIleSurer) {
  // Two streams fill the connection window exactly with one stream window each; a third stream,
  // whose own window is untouched, is then stopped by the connection's alone. Once the first two
  // are read it goes on: no MAX_STREAM_DATA comes for it, only MAX_DATA. The session has accepted
  // the peer, so the window is the whole one.
  Calistirici c;
  auto sunucu = sunucu_kur(c, {});
  auto esi = esi_kur(c);
  const auto pencere = tasima_ayari()->akis_penceresi;
  ASSERT_EQ(KabulSinirlari{}.baglanti_penceresi, 2 * pencere);
  auto dolgu = ornek_veri(pencere, 4);
  auto kucuk = ornek_veri(1000, 5);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await esi.baglan(sunucu->yerel_adres());
    auto k = co_await sunucu->kabul();
    EXPECT_TRUE(b && k);
    if (!b || !k) co_return;
    k->kabul_edildi();
    auto a1 = co_await (*b)->cift_yonlu_ac();
    auto a2 = co_await (*b)->cift_yonlu_ac();
    auto a3 = co_await (*b)->cift_yonlu_ac();
    EXPECT_TRUE(a1 && a2 && a3);
    if (!a1 || !a2 || !a3) co_return;
    EXPECT_TRUE(co_await hepsini_yaz(*a1->gonder, dolgu));
    EXPECT_TRUE(co_await hepsini_yaz(*a2->gonder, dolgu));
    co_await uyu(100ms);  // both windows' worth is on its way, the connection's credit spent
    EXPECT_TRUE(co_await hepsini_yaz(*a3->gonder, kucuk));
    for (const auto* beklenen : {&dolgu, &dolgu, &kucuk}) {
      auto a = co_await k->cift_yonlu_kabul();
      EXPECT_TRUE(a);
      if (!a) co_return;
      auto okunan = co_await a->al->sonuna_kadar_oku(beklenen->size());
      EXPECT_TRUE(okunan && *okunan == *beklenen);
    }
  }(), 20s);
  sunucu->kapat(0, "");
  esi.uc_nokta->kapat(0, "");
}
