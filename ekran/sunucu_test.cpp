#include <gtest/gtest.h>

#include "ekran/el_sikisma.hpp"
#include "ekran/taninan_deposu.hpp"
#include "ekran/test/oturum_duzeni.hpp"
#include "ortak/zaman_siniri.hpp"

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

// How the host closed the tablet's connection, waiting at most `sure`; none when it did not.
awaitable<std::optional<tasima::KapanisBilgisi>> kapanisi_bekle(TestTableti& t, std::chrono::nanoseconds sure) {
  auto kapanis = [b = t.baglanti()] { return b->kapanis(); };
  co_return co_await ortak::sure_sinirli(std::move(kapanis), sure);
}

// The tablet's handshake up to its proof: control stream, hellos, the host's signature read.
awaitable<void> merhabalas(TestTableti& t) {
  EXPECT_TRUE(co_await t.kontrol_ac());
  const Mesaj merhaba = mesaj::Merhaba{"t", t.kimlik().acik(), PROTOKOL_SURUMU};
  EXPECT_TRUE(co_await t.gonder(merhaba));
  EXPECT_TRUE(co_await t.oku_tur<mesaj::Merhaba>());
  EXPECT_TRUE(co_await t.oku_tur<mesaj::Imza>());
}

// Polls `kosul` every millisecond for up to 10 s; whether it came true.
template <class F>
awaitable<bool> olana_kadar(F kosul) {
  for (int i = 0; i < 10000; ++i) {
    if (kosul()) co_return true;
    co_await tasima::test::uyu(1ms);
  }
  co_return kosul();
}

// The rest: the tablet's signature over this connection and its screen.
awaitable<void> kanitla(TestTableti& t) {
  const Mesaj imza = mesaj::Imza{imzala(t.kimlik(), ROL_TABLET, t.baglanti()->kanal_bagi())};
  EXPECT_TRUE(co_await t.gonder(imza));
  const Mesaj bilgi = mesaj::TabletBilgisi{ornek_tablet_bilgisi()};
  EXPECT_TRUE(co_await t.gonder(bilgi));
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
    auto yanit = co_await birinci.oku_atlayarak<mesaj::SaatYanit>();
    EXPECT_TRUE(yanit) << yanit.error().mesaj;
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
    // The slot is free again.
    EXPECT_EQ(d.sunucu->aktif.load(), 0u);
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

TEST_P(OturumSunucu, MesgulBaglantiGerekcesiyleKapatilir) {
  DuzenAyari ayar{.tasima = GetParam()};
  ayar.sureler.kontrol_akisi = 300ms;  // the wait for a busy peer's control stream, shortened
  OturumDuzeni d(ayar);
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto birinci = co_await d.kabul_edilmis(tk);

    // Reads the refusal and stays: the host closes at once, with the refusal as reason (the limit
    // leaves room for a loaded machine; without the close it would stay open for good).
    auto ikinci = co_await d.tablet_bagla(kimlik_uret(), "İkinci");
    EXPECT_TRUE(co_await ikinci.kontrol_ac());
    const Mesaj merhaba = mesaj::Merhaba{"İkinci", ikinci.kimlik().acik(), PROTOKOL_SURUMU};
    co_await ikinci.gonder(merhaba);
    auto karar = co_await ikinci.oku_tur<mesaj::Karar>();
    EXPECT_TRUE(karar && !karar->kabul && karar->neden == MESGUL_METNI);
    auto k = co_await kapanisi_bekle(ikinci, 5s);
    EXPECT_TRUE(k && k->neden == MESGUL_METNI && k->kod == 0 && k->uygulama) << (k ? k->neden : "açık kaldı");

    // Never opens its control stream: closed the same way once the wait for it is over.
    auto ucuncu = co_await d.tablet_bagla(kimlik_uret(), "Üçüncü");
    k = co_await kapanisi_bekle(ucuncu, 10s);
    EXPECT_TRUE(k && k->neden == MESGUL_METNI) << (k ? k->neden : "açık kaldı");

    // Neither counted nor reported; the first is undisturbed.
    EXPECT_EQ(d.sunucu->aktif.load(), 1u);
    const Mesaj soru = mesaj::SaatSor{4};
    co_await birinci.gonder(soru);
    auto yanit = co_await birinci.oku_atlayarak<mesaj::SaatYanit>();
    EXPECT_TRUE(yanit) << yanit.error().mesaj;
    co_await birinci.ayril();
    auto v = co_await d.koptuya_kadar();
    EXPECT_EQ(std::get<olay::Koptu>(v.back()).acik, tk.acik());
  }());
  EXPECT_FALSE(d.olaylar->al_dene());
}

TEST_P(OturumSunucu, ElSikismadakiYabanciSahibiDisaridaTutamaz) {
  // Strangers keep reconnecting and stall in their handshakes, with pairing closed and open alike.
  for (bool eslesme : {false, true}) {
    OturumDuzeni d({.tasima = GetParam(), .eslesme_acik = eslesme});
    auto sahip = kimlik_uret();
    d.tani(sahip, "Sahibin tableti");
    d.calistir([&]() -> awaitable<void> {
      std::vector<TestTableti> yabancilar;
      for (int i = 0; i < 6; ++i) {
        auto y = co_await d.tablet_bagla(kimlik_uret(), "Yabancı");
        if (i % 3 == 1) co_await merhabalas(y);  // hello, then nothing
        if (i % 3 == 2) {                        // its own key proven, then no screen
          co_await merhabalas(y);
          const Mesaj imza = mesaj::Imza{imzala(y.kimlik(), ROL_TABLET, y.baglanti()->kanal_bagi())};
          co_await y.gonder(imza);
        }
        yabancilar.push_back(std::move(y));
      }
      EXPECT_EQ(d.sunucu->aktif.load(), 0u);

      // The owner's tablet gets in.
      auto t = co_await d.tablet_bagla(sahip, "Sahibin tableti");
      EXPECT_TRUE(co_await t.tanis());
      auto karar = co_await t.oku_tur<mesaj::Karar>();
      EXPECT_TRUE(karar && karar->kabul) << (karar ? karar->neden.value_or("") : karar.error().mesaj);
      if (karar && karar->kabul) {
        co_await d.olay_bekle<olay::Baglandi>();
        EXPECT_EQ(d.sunucu->aktif.load(), 1u);
        co_await t.ayril();
      }
      for (auto& y : yabancilar) y.baglanti()->kapat(0, "");
    }());
  }
}

TEST_P(OturumSunucu, ElSikismadaGecenIkinciImzadanSonraMesgul) {
  OturumDuzeni d({.tasima = GetParam()});
  auto birinci = kimlik_uret(), ikinci = kimlik_uret();
  d.tani(birinci);
  d.tani(ikinci);
  d.calistir([&]() -> awaitable<void> {
    // The second passes the first look while nobody holds the place…
    auto geciken = co_await d.tablet_bagla(ikinci);
    co_await merhabalas(geciken);
    // … the first proves its key and takes it…
    auto once = co_await d.tablet_bagla(birinci);
    EXPECT_TRUE(co_await once.tanis());
    auto karar = co_await once.oku_tur<mesaj::Karar>();
    EXPECT_TRUE(karar && karar->kabul);
    co_await d.olay_bekle<olay::Baglandi>();
    // … so the second is refused once its own proof is in, and closed as any busy peer.
    co_await kanitla(geciken);
    karar = co_await geciken.oku_tur<mesaj::Karar>();
    const mesaj::Karar mesgul{false, std::string(MESGUL_METNI), std::nullopt};
    EXPECT_EQ(karar, mesgul);
    auto k = co_await kapanisi_bekle(geciken, 1s);
    EXPECT_TRUE(k && k->neden == MESGUL_METNI) << (k ? k->neden : "açık kaldı");
    EXPECT_EQ(d.sunucu->aktif.load(), 1u);
    co_await once.ayril();
    auto v = co_await d.koptuya_kadar();  // only the first reports
    EXPECT_EQ(std::get<olay::Koptu>(v.back()).acik, birinci.acik());
  }());
  EXPECT_EQ(d.sunucu->aktif.load(), 0u);
  EXPECT_EQ(d.kayit->oku([](auto& r) { return r.olusturma; }), 1);
  EXPECT_FALSE(d.olaylar->al_dene());
}

// Releasing a frame source can take long (an encoder closing its stream), and so can the picture
// its frame thread is still encoding when the session ends: the tablet that leaves is answered at
// once, and one that comes back at once is accepted, its source built once the old one is gone, or,
// once the wait for it is over, while it still goes.
TEST_P(OturumSunucu, UzunSurenKaynakIsiKapanisiBekletmez) {
  struct Satir {
    const char* ad;
    bool SahteKayit::*tutulan;        // what of the old source takes long: its release or a picture
    std::chrono::milliseconds sinir;  // the new session's wait for the old source
    bool beklemeden_kurulur;          // the old source is still held when the new one is built
  };
  const Satir tablo[] = {
      {"bırakma, sınır içinde", &SahteKayit::birakma_tutulsun, 60s, false},
      {"bırakma, sınır aşılınca", &SahteKayit::birakma_tutulsun, 100ms, true},
      {"resim, sınır içinde", &SahteKayit::resim_tutulsun, 60s, false},
      {"resim, sınır aşılınca", &SahteKayit::resim_tutulsun, 100ms, true},
  };
  for (const auto& s : tablo) {
    SCOPED_TRACE(s.ad);
    DuzenAyari ayar{.tasima = GetParam()};
    ayar.sureler.kaynak_birakimi = s.sinir;
    OturumDuzeni d(ayar);
    auto tk = kimlik_uret();
    d.tani(tk);
    KayitKapisi kapi(d.kayit, s.tutulan);
    const bool resim = s.tutulan == &SahteKayit::resim_tutulsun;
    auto resimdeki = [&] { return d.kayit->oku([](auto& r) { return r.resimdeki; }); };
    d.calistir([&]() -> awaitable<void> {
      auto eski = co_await d.kabul_edilmis(tk);
      // The frame thread is inside its first picture.
      if (resim) {
        EXPECT_TRUE(co_await olana_kadar([&] { return resimdeki() == 1; }));
      }
      co_await eski.ayril();
      auto k = co_await kapanisi_bekle(eski, 5s);
      EXPECT_TRUE(k && k->neden == "bitti") << (k ? k->neden : "kapanmadı");
      EXPECT_FALSE(d.kayit->oku([](auto& r) { return r.kaynak_birakildi; }));
      if (resim) {
        EXPECT_EQ(resimdeki(), 1);
      }
      auto koptu = co_await d.olay_bekle<olay::Koptu>();
      EXPECT_EQ(koptu.neden, "bitti");

      // Back at once: its place is free, so it is not refused as busy.
      auto yeni = co_await d.tablet_bagla(tk);
      EXPECT_TRUE(co_await yeni.tanis());
      if (!s.beklemeden_kurulur) {
        EXPECT_TRUE(co_await olana_kadar([&] { return d.sunucu->aktif.load() == 1; }));
        co_await tasima::test::uyu(50ms);  // room for a build that would not wait
        EXPECT_EQ(d.kayit->oku([](auto& r) { return r.olusturma; }), 1);
        kapi.birak();
      }
      auto karar = co_await yeni.oku_tur<mesaj::Karar>();
      EXPECT_TRUE(karar && karar->kabul) << (karar ? karar->neden.value_or("") : karar.error().mesaj);
      EXPECT_EQ(d.kayit->oku([](auto& r) { return r.olusturma; }), 2);
      EXPECT_EQ(d.kayit->oku([](auto& r) { return r.birakilirken_olusturma; }), s.beklemeden_kurulur ? 1 : 0);
      kapi.birak();
      co_await d.olay_bekle<olay::Baglandi>();
      co_await yeni.ayril();
      co_await d.olay_bekle<olay::Koptu>();
    }());
  }
}
