// Strangers on the network attack the host's endpoint while the owner's known tablet uses it:
// - from an address of its own one opens more connections than one address may hold, and on each as
//   many unidirectional streams as it is let, each filled with a whole stream window that the host
//   never reads: the host's heap stays bounded, the extra connections are refused and closed, and
//   the tablet's session goes on;
// - from many addresses they leave connections half open (they follow the Retry, then answer
//   nothing): the tablet still gets in;
// - from many addresses they connect and wait: once the connections the session has not accepted
//   are as many as the endpoint allows, the oldest strangers go, never the owner's tablet nor a
//   pairing request shown to the user.
#include <algorithm>
#include <atomic>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "ekran/tasima/test/yigin.hpp"
#include "ekran/test/oturum_duzeni.hpp"
#include "ekran/test/saldirgan.hpp"
#include "ortak/zaman_siniri.hpp"

using namespace ekran;
using namespace ekran::test;
using namespace std::chrono_literals;
using tasima::awaitable;
using Saat = std::chrono::steady_clock;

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

    // At once from one address: two at a time in their handshake, eight live at most.
    EXPECT_GT(saldirgan->durum().baglanan, 0u);
    EXPECT_LE(saldirgan->durum().baglanan, tasima::KabulSinirlari{}.adres_basina);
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

TEST(OturumSaldiri, YarimAcikBaglantilarSahibinTabletiniDisaridaTutamaz) {
  struct Durum {
    const char* ad;
    std::size_t adres;
    SaldiriAyari ayar;
  };
  const Durum durumlar[] = {
      // Fills every handshake place of an endpoint that lets 8 in from each address.
      {"8 adresten 8'er, 9 s'de bir yeniden", 8, {.baglanti = 8, .yarim_acik = true, .yenileme = 9s}},
      {"40 adresten Retry'ın izin verdiği hızda", 40, {.baglanti = 2, .yarim_acik = true}},
  };
  for (const auto& durum : durumlar) {
    SCOPED_TRACE(durum.ad);
    OturumDuzeni d({.tasima = Tasima::Quic});
    auto tablet = kimlik_uret();
    d.tani(tablet);
    tasima::test::Calistirici saldiri_calismasi(2);
    std::vector<Saldirgan> saldirganlar;
    for (std::size_t i = 0; i < durum.adres; ++i) {
      auto ayar = durum.ayar;
      ayar.adres = asio::ip::make_address_v4(static_cast<std::uint32_t>((127u << 24) | (10 + i)));
      auto s = Saldirgan::kur(saldiri_calismasi.yurutucu(), ayar);
      ASSERT_TRUE(s) << s.error().mesaj;
      saldirganlar.push_back(std::move(*s));
    }
    auto yanitlar = [&] {
      std::size_t n = 0;
      for (auto& s : saldirganlar) n += s.durum().yanit;
      return n;
    };

    d.calistir([&]() -> awaitable<void> {
      for (auto& s : saldirganlar) s.baslat(d.uc->yerel_adres());
      // Under way once the host has answered as many attempts as it has handshake places.
      for (int i = 0; i < 1000 && yanitlar() < 64; ++i) co_await tasima::test::uyu(10ms);
      EXPECT_GE(yanitlar(), 64u);

      int zamaninda = 0;
      std::vector<std::string> gecikenler;
      for (int deneme = 0; deneme < 10; ++deneme) {
        const auto bas = Saat::now();
        auto b = co_await d.esi->baglan(d.uc->yerel_adres());
        if (!b) {
          gecikenler.push_back(b.error().mesaj);
          continue;
        }
        TestTableti t(*b, tablet);
        auto tanisti = co_await t.tanis();
        ortak::Sonuc<mesaj::Karar> karar = std::unexpected(tanisti ? ortak::Hata{} : tanisti.error());
        if (tanisti) karar = co_await t.oku_tur<mesaj::Karar>();
        const auto sure = Saat::now() - bas;
        if (!karar || !karar->kabul) {
          gecikenler.push_back(karar ? karar->neden.value_or("") : karar.error().mesaj);
          t.baglanti()->kapat(0, "");
          continue;
        }
        if (sure <= 2s) {
          ++zamaninda;
        } else {
          gecikenler.push_back(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(sure).count()) +
                               " ms");
        }
        co_await d.olay_bekle<olay::Baglandi>();
        co_await t.ayril();
        co_await d.koptuya_kadar();
      }
      std::string liste;
      for (auto& g : gecikenler) liste += "\n  " + g;
      EXPECT_GE(zamaninda, 9) << "2 s içinde kabul edilmeyen denemeler:" << liste;
    }());
    for (auto& s : saldirganlar) s.kapat();
  }
}

TEST(OturumSaldiri, BekleyenYabancilarSahibiVeEslesmeIsteginiDisariItemez) {
  for (bool eslesme : {false, true}) {
    SCOPED_TRACE(eslesme ? "eşleşme isteği" : "tanınan tablet");
    OturumDuzeni d({.tasima = Tasima::Quic, .eslesme_acik = eslesme, .kabul = {.kabulsuz = 3}});
    auto tablet = kimlik_uret();
    if (!eslesme) d.tani(tablet);
    std::vector<tasima::test::TestEsi> yabancilar;
    for (std::uint32_t i = 0; i < 6; ++i) {
      auto e = tasima::test::TestEsi::kur(d.calisma.yurutucu(),
                                          {.yerel = {asio::ip::make_address_v4((127u << 24) | (10 + i)), 0}});
      ASSERT_TRUE(e);
      yabancilar.push_back(std::move(*e));
    }
    d.calistir([&]() -> awaitable<void> {
      std::optional<TestTableti> t;
      std::optional<OnayIstegi> istek;
      if (eslesme) {
        // Its code is on the owner's screen; the answer waits.
        t.emplace(co_await d.tablet_bagla(tablet));
        EXPECT_TRUE(co_await t->tanis());
        EXPECT_TRUE(co_await t->oku_tur<mesaj::EslesmeKodu>());
        auto i = co_await d.onaylar->al(10s);
        EXPECT_TRUE(i);
        if (!i) co_return;
        istek.emplace(std::move(*i));
      } else {
        t.emplace(co_await d.kabul_edilmis(tablet));
      }

      // Each stranger from an address of its own goes through the QUIC handshake and waits.
      std::vector<tasima::BaglantiPtr> baglantilar;
      for (auto& y : yabancilar) {
        auto b = co_await y.baglan(d.uc->yerel_adres());
        EXPECT_TRUE(b) << b.error().mesaj;
        if (b) baglantilar.push_back(*b);
      }
      std::size_t birakilan = 0;
      for (auto& b : baglantilar) {
        auto kapanis = [b] { return b->kapanis(); };
        auto k = co_await ortak::sure_sinirli(std::move(kapanis), 200ms);
        birakilan += k && k->kod == 0x2 && !k->uygulama;
      }
      EXPECT_GE(birakilan, 3u);

      // The tablet's session goes on: approved, it is admitted.
      if (istek) {
        istek->cevap.gonder(true);
        auto karar = co_await t->oku_tur<mesaj::Karar>();
        EXPECT_TRUE(karar && karar->kabul) << (karar ? karar->neden.value_or("") : karar.error().mesaj);
      } else {
        const Mesaj soru = mesaj::SaatSor{7};
        co_await t->gonder(soru);
        auto yanit = co_await t->oku_atlayarak<mesaj::SaatYanit>();
        EXPECT_TRUE(yanit) << yanit.error().mesaj;
      }
      for (auto& b : baglantilar) b->kapat(0, "");
    }());
  }
}
