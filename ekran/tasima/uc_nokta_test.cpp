#include <gtest/gtest.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/tasima/udp_soketi.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;
using namespace std::chrono_literals;

namespace {

// Short idle time-outs so that no test waits for the real 15 s.
std::shared_ptr<TasimaAyari> kisa_tasima(std::chrono::milliseconds bosta, std::chrono::milliseconds canli) {
  auto t = tasima_ayari();
  t->bosta_kalma = bosta;
  t->canli_tutma = canli;
  return t;
}

awaitable<bool> yanki_calisir(Baglanti& gonderen, Baglanti& alan) {
  auto akis = co_await gonderen.tek_yonlu_ac();
  if (!akis) co_return false;
  std::vector<std::uint8_t> veri{1, 2, 3};
  if (!co_await hepsini_yaz(**akis, veri)) co_return false;
  auto gelen = co_await alan.tek_yonlu_kabul();
  if (!gelen) co_return false;
  auto okunan = co_await hepsini_oku(**gelen, 10);
  co_return okunan && *okunan == veri;
}

}  // namespace

TEST(TasimaBaglanti, IkiUcAyniKanalBaginiHesaplarBaglantilarFarkli) {
  Calistirici c;
  auto sunucu = test_sunucusu(c.yurutucu());
  auto esi = TestEsi::kur(c.yurutucu());
  ASSERT_TRUE(sunucu && esi);
  c.calistir([&]() -> awaitable<void> {
    auto i1 = co_await esi->baglan((*sunucu)->yerel_adres());
    auto s1 = co_await (*sunucu)->kabul();
    auto i2 = co_await esi->baglan((*sunucu)->yerel_adres());
    auto s2 = co_await (*sunucu)->kabul();
    EXPECT_TRUE(i1 && i2 && s1 && s2);
    if (!i1 || !i2 || !s1 || !s2) co_return;
    EXPECT_EQ((*i1)->kanal_bagi(), s1->kanal_bagi());
    EXPECT_EQ((*i2)->kanal_bagi(), s2->kanal_bagi());
    EXPECT_NE(s1->kanal_bagi(), s2->kanal_bagi());
    EXPECT_NE(s1->kanal_bagi(), decltype(s1->kanal_bagi()){});
    EXPECT_EQ(s1->uzak_adres(), esi->uc_nokta->yerel_adres());
    EXPECT_EQ((*i1)->uzak_adres(), (*sunucu)->yerel_adres());
    EXPECT_TRUE(co_await yanki_calisir(**i1, *s1));
    EXPECT_TRUE(co_await yanki_calisir(*s2, **i2));
  }(), 10s);
  (*sunucu)->kapat(0, "");
  esi->uc_nokta->kapat(0, "");
}

TEST(TasimaBaglanti, KapanisKoduVeNedeniKarsiyaUlasir) {
  struct Satir {
    bool sunucu_kapatir;
    std::uint64_t kod;
    std::string neden;
  };
  const Satir tablo[] = {
      {true, 0, "bitti"},
      {true, 0, "Mac'te bağlantı kesildi"},
      {false, 0, "yeniden baglandi"},
      {false, 77, ""},
  };
  Calistirici c;
  auto sunucu = test_sunucusu(c.yurutucu());
  auto esi = TestEsi::kur(c.yurutucu());
  ASSERT_TRUE(sunucu && esi);
  for (auto& s : tablo) {
    c.calistir([&]() -> awaitable<void> {
      auto i = co_await esi->baglan((*sunucu)->yerel_adres());
      auto k = co_await (*sunucu)->kabul();
      EXPECT_TRUE(i && k);
      if (!i || !k) co_return;
      auto& kapatan = s.sunucu_kapatir ? *k : **i;
      auto& karsi = s.sunucu_kapatir ? **i : *k;
      // The other end is waiting for a stream when the close comes.
      Arkaplan bekleyen(co_await asio::this_coro::executor, karsi.tek_yonlu_kabul());
      kapatan.kapat(s.kod, s.neden);
      auto uzakta = co_await karsi.kapanis();
      EXPECT_EQ(uzakta.kod, s.kod);
      EXPECT_EQ(uzakta.neden, s.neden);
      EXPECT_TRUE(uzakta.uygulama);
      EXPECT_TRUE(uzakta.uzaktan);
      auto burada = co_await kapatan.kapanis();
      EXPECT_EQ(burada.neden, s.neden);
      EXPECT_FALSE(burada.uzaktan);
      auto akis = co_await bekleyen.sonuc();
      EXPECT_FALSE(akis);
      if (!akis && !s.neden.empty()) {
        EXPECT_NE(akis.error().mesaj.find(s.neden), std::string::npos);
      }
      EXPECT_FALSE(co_await kapatan.tek_yonlu_ac());
    }(), 10s);
  }
  (*sunucu)->kapat(0, "");
  esi->uc_nokta->kapat(0, "");
}

TEST(TasimaBaglanti, CanliTutmaBostaBaglantiyiAcikTutar) {
  Calistirici c;
  auto t = kisa_tasima(400ms, 100ms);
  auto sunucu = test_sunucusu(c.yurutucu(), t);
  auto esi = TestEsi::kur(c.yurutucu(), TestEsiAyari{.tasima = t});
  ASSERT_TRUE(sunucu && esi);
  c.calistir([&]() -> awaitable<void> {
    auto i = co_await esi->baglan((*sunucu)->yerel_adres());
    auto k = co_await (*sunucu)->kabul();
    EXPECT_TRUE(i && k);
    if (!i || !k) co_return;
    co_await uyu(1500ms);
    EXPECT_TRUE(co_await yanki_calisir(**i, *k));
  }(), 10s);
  (*sunucu)->kapat(0, "");
  esi->uc_nokta->kapat(0, "");
}

TEST(TasimaBaglanti, SusanKarsiTarafBostaKalmaSuresindeKapanir) {
  Calistirici c;
  auto t = kisa_tasima(400ms, 100ms);
  auto sunucu = test_sunucusu(c.yurutucu(), t);
  auto denetim = std::make_shared<BozanSoket::Denetim>();
  auto esi = TestEsi::kur(c.yurutucu(), TestEsiAyari{.tasima = t, .sarici = bozan({}, {}, 1, denetim)});
  ASSERT_TRUE(sunucu && esi);
  c.calistir([&]() -> awaitable<void> {
    auto i = co_await esi->baglan((*sunucu)->yerel_adres());
    auto k = co_await (*sunucu)->kabul();
    EXPECT_TRUE(i && k);
    if (!i || !k) co_return;
    denetim->karanlik = true;
    auto bas = std::chrono::steady_clock::now();
    auto son = co_await k->kapanis();
    auto gecen = std::chrono::steady_clock::now() - bas;
    EXPECT_FALSE(son.uygulama);
    EXPECT_FALSE(son.uzaktan);
    EXPECT_GE(gecen, 300ms);
    EXPECT_LE(gecen, 1500ms);
    EXPECT_FALSE(co_await k->tek_yonlu_ac());
  }(), 10s);
  (*sunucu)->kapat(0, "");
  esi->uc_nokta->kapat(0, "");
}

TEST(TasimaBaglanti, UcNoktaKapanincaKabulBiterVePortBosalir) {
  Calistirici c;
  auto sunucu = test_sunucusu(c.yurutucu());
  auto esi = TestEsi::kur(c.yurutucu());
  ASSERT_TRUE(sunucu && esi);
  auto adres = (*sunucu)->yerel_adres();
  c.calistir([&]() -> awaitable<void> {
    auto i = co_await esi->baglan(adres);
    auto k = co_await (*sunucu)->kabul();
    EXPECT_TRUE(i && k);
    if (!i || !k) co_return;
    auto ex = co_await asio::this_coro::executor;
    Arkaplan bekleyen(ex, (*sunucu)->kabul());
    co_await uyu(20ms);
    (*sunucu)->kapat(9, "kapanıyor");
    EXPECT_EQ(co_await bekleyen.sonuc(), nullptr);
    EXPECT_EQ(co_await (*sunucu)->kabul(), nullptr);
    auto son = co_await (*i)->kapanis();
    EXPECT_EQ(son.kod, 9u);
    EXPECT_EQ(son.neden, "kapanıyor");
    EXPECT_TRUE(son.uzaktan);
  }(), 10s);
  // The socket went with the endpoint: the port can be bound again at once.
  auto tekrar = udp_soketi_ac(c.yurutucu(), adres);
  EXPECT_TRUE(tekrar) << (tekrar ? "" : tekrar.error().mesaj);
  if (tekrar) (*tekrar)->kapat();
  esi->uc_nokta->kapat(0, "");
}

TEST(TasimaBaglanti, BirakilanBaglantiKapanir) {
  Calistirici c;
  auto sunucu = test_sunucusu(c.yurutucu());
  auto esi = TestEsi::kur(c.yurutucu());
  ASSERT_TRUE(sunucu && esi);
  c.calistir([&]() -> awaitable<void> {
    auto i = co_await esi->baglan((*sunucu)->yerel_adres());
    EXPECT_TRUE(i);
    if (!i) co_return;
    {
      auto k = co_await (*sunucu)->kabul();
      EXPECT_TRUE(k);
    }
    auto son = co_await (*i)->kapanis();
    EXPECT_TRUE(son.uygulama);
    EXPECT_TRUE(son.uzaktan);
    EXPECT_EQ(son.kod, 0u);
  }(), 10s);
  (*sunucu)->kapat(0, "");
  esi->uc_nokta->kapat(0, "");
}

TEST(TasimaBaglanti, YalnizSunucuOlanUcNoktaBaglantiAcmaz) {
  Calistirici c;
  auto sunucu = test_sunucusu(c.yurutucu());
  ASSERT_TRUE(sunucu);
  auto sonuc = c.calistir((*sunucu)->baglan({asio::ip::address_v4::loopback(), 9}), 5s);
  ASSERT_FALSE(sonuc);
  EXPECT_TRUE(sonuc.error().mesaj.starts_with("bağlantı kurulamadı: ")) << sonuc.error().mesaj;
  EXPECT_FALSE(uc_nokta_kur(c.yurutucu(), *udp_soketi_ac(c.yurutucu(), {}), UcNoktaAyari{}));
  (*sunucu)->kapat(0, "");
}
