#include <gtest/gtest.h>

#include "ekran/taninan_deposu.hpp"
#include "ekran/test/oturum_duzeni.hpp"

using namespace ekran;
using namespace ekran::test;
using namespace std::chrono_literals;
using tasima::awaitable;

namespace {


// A second tablet that opens its control stream while the host is busy reads only the refusal.
awaitable<void> mesgul_oku(OturumDuzeni& d) {
  auto t = co_await d.tablet_bagla(kimlik_uret(), "İkinci");
  EXPECT_TRUE(co_await t.kontrol_ac());
  const Mesaj merhaba = mesaj::Merhaba{"İkinci", kimlik_uret().acik(), PROTOKOL_SURUMU};
  co_await t.gonder(merhaba);
  auto karar = co_await t.oku_tur<mesaj::Karar>();
  EXPECT_TRUE(karar);
  EXPECT_EQ(*karar, (mesaj::Karar{false, "meşgul: başka bir tablet bağlı", std::nullopt}));
  t.baglanti()->kapat(0, "");
}


}  // namespace

class OturumSunucu : public testing::TestWithParam<Tasima> {};
INSTANTIATE_TEST_SUITE_P(, OturumSunucu, testing::Values(Tasima::Bellek, Tasima::Quic), tasima_adi);

TEST_P(OturumSunucu, TabletSiniriOnayBeklerkenDeGecerli) {
  for (unsigned sinir : {1u, 0u}) {  // 0 acts as 1
    OturumDuzeni d({.tasima = GetParam(), .eslesme_acik = true});
    d.sunucu->ortam.en_cok_tablet->store(sinir);
    d.calistir([&]() -> awaitable<void> {
      // The first, a new device, waits for approval: it counts against the limit already.
      auto birinci = co_await d.tablet_bagla(kimlik_uret(), "Birinci");
      EXPECT_TRUE(co_await birinci.tanis());
      auto istek = co_await d.onaylar->al(10s);
      EXPECT_TRUE(istek);
      EXPECT_EQ(d.sunucu->aktif.load(), 1u);

      co_await mesgul_oku(d);
      EXPECT_EQ(d.sunucu->aktif.load(), 1u);

      // The first is not disturbed.
      istek->cevap.gonder(true);
      EXPECT_TRUE(co_await birinci.oku_tur<mesaj::EslesmeKodu>());
      auto karar = co_await birinci.oku_tur<mesaj::Karar>();
      EXPECT_TRUE(karar && karar->kabul);
      co_await mesgul_oku(d);  // and during its loop as well
      co_await birinci.ayril();
      // Only the first session reports its end.
      auto v = co_await d.koptuya_kadar();
      EXPECT_EQ(std::get<olay::Koptu>(v.back()).neden, "bitti");
      EXPECT_EQ(std::get<olay::Koptu>(v.back()).acik, birinci.kimlik().acik());
    }());
    EXPECT_EQ(d.sunucu->aktif.load(), 0u);
    EXPECT_FALSE(d.olaylar->al_dene());
  }
}

TEST_P(OturumSunucu, KabloYeniBaglantiyiOncekininYerineKoyar) {
  OturumDuzeni d({.tasima = GetParam(), .kablo = true});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto eski = co_await d.kabul_edilmis(tk);
    auto yeni = co_await d.tablet_bagla(tk);
    // The old connection is closed with the reconnect reason, its session ends on its own…
    auto k = co_await eski.baglanti()->kapanis();
    EXPECT_EQ(k.neden, "yeniden baglandi");
    auto koptu = co_await d.olay_bekle<olay::Koptu>();
    EXPECT_EQ(koptu.acik, tk.acik());
    // … and the new one is admitted, not refused as busy.
    EXPECT_TRUE(co_await yeni.tanis());
    auto karar = co_await yeni.oku_tur<mesaj::Karar>();
    EXPECT_TRUE(karar && karar->kabul);
    co_await d.olay_bekle<olay::Baglandi>();
    co_await yeni.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
}

TEST_P(OturumSunucu, AgdaIkinciBaglantiBirinciyiKapatmaz) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto birinci = co_await d.kabul_edilmis(tk);
    co_await mesgul_oku(d);
    const Mesaj soru = mesaj::SaatSor{4};
    co_await birinci.gonder(soru);
    auto yanit = co_await birinci.oku_tur<mesaj::SaatYanit>();
    EXPECT_TRUE(yanit);
    co_await birinci.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
}

TEST_P(OturumSunucu, YeniAdSonrakiOturumlardaGecerli) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.tablet_bagla(tk);
    auto m = co_await t.tanis();
    EXPECT_EQ(m->ad, "Ofis PC");
    co_await t.oku_tur<mesaj::Karar>();
    d.sunucu->ad_degistir("Salon PC");
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
    auto t2 = co_await d.tablet_bagla(tk);
    auto m2 = co_await t2.tanis();
    EXPECT_EQ(m2->ad, "Salon PC");
    co_await t2.oku_tur<mesaj::Karar>();
    co_await t2.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
}

TEST_P(OturumSunucu, SessizEsSiniriTutamaz) {
  // The waits for the control stream and each handshake read, shortened.
  DuzenAyari ayar{.tasima = GetParam()};
  ayar.sureler.kontrol_akisi = 150ms;
  OturumDuzeni d(ayar);
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    // Opens nothing.
    auto sessiz = co_await d.tablet_bagla(tk);
    auto v = co_await d.koptuya_kadar();
    EXPECT_EQ(std::get<olay::Koptu>(v.back()).neden, "deadline has elapsed");
    // Opens the control stream and says nothing.
    auto yarim = co_await d.tablet_bagla(tk);
    co_await yarim.kontrol_ac();
    const Mesaj merhaba = mesaj::Merhaba{"t", tk.acik(), PROTOKOL_SURUMU};
    co_await yarim.gonder(merhaba);
    v = co_await d.koptuya_kadar();
    EXPECT_EQ(std::get<olay::Koptu>(v.back()).neden, "deadline has elapsed");
    EXPECT_EQ(d.sunucu->aktif.load(), 0u);
    // The slot is free again.
    auto t = co_await d.kabul_edilmis(tk);
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
}

TEST_P(OturumSunucu, KaynakKurulamazsaSanalEkranHatasi) {
  OturumDuzeni d({.tasima = GetParam(), .kaynak = {.fabrika_hatasi = "sanal ekran görünmedi"}});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.tablet_bagla(tk);
    EXPECT_TRUE(co_await t.tanis());
    auto karar = co_await t.oku_tur<mesaj::Karar>();
    EXPECT_TRUE(karar);
    EXPECT_EQ(karar->neden, "sanal ekran kurulamadı: sanal ekran görünmedi");
    t.baglanti()->kapat(0, "");
    auto v = co_await d.koptuya_kadar();
    EXPECT_EQ(v.size(), 1u);  // no Baglandi
    EXPECT_EQ(std::get<olay::Koptu>(v.back()), (olay::Koptu{std::nullopt, "sanal ekran görünmedi"}));
  }());
}
