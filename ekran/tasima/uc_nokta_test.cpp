/*
 * Exercises connections between a server endpoint and a test peer. Each test builds both with
 * UcCifti::kur on the Calistirici's executor, then runs one coroutine under a time limit, in which
 * bagla yields the client and server ends of a fresh connection. The checks cover the channel
 * binding and addresses both ends report, close codes and reasons reaching the other end,
 * keep-alive and idle timeout, endpoint shutdown and port release, dropped connections, and a
 * server-only endpoint refusing to dial out. yanki_calisir is the shared probe for a working
 * connection.
 */
#include <gtest/gtest.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/tasima/udp_soketi.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;
using namespace std::chrono_literals;

namespace {

// Sends three bytes on a new one-way stream from `gonderen` and accepts it on `alan`, returning
// false at the first step that fails, so one EXPECT_TRUE covers opening, writing, accepting and
// reading; the read limit of 10 leaves room above the three bytes.
awaitable<bool> yanki_calisir(Baglanti& gonderen, Baglanti& alan) {
  auto akis = co_await gonderen.tek_yonlu_ac();
  if (!akis) co_return false;
  std::vector<std::uint8_t> veri{1, 2, 3};
  if (!co_await hepsini_yaz(**akis, veri)) co_return false;
  auto gelen = co_await alan.tek_yonlu_kabul();
  if (!gelen) co_return false;
  auto okunan = co_await (*gelen)->sonuna_kadar_oku(10);
  co_return okunan && *okunan == veri;
}

}  // namespace

TEST(TasimaBaglanti, IkiUcAyniKanalBaginiHesaplarBaglantilarFarkli) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  c.calistir([&]() -> awaitable<void> {
    auto b1 = co_await u->bagla();
    auto b2 = co_await u->bagla();
    EXPECT_EQ(b1.istemci->kanal_bagi(), b1.sunucu->kanal_bagi());
    EXPECT_EQ(b2.istemci->kanal_bagi(), b2.sunucu->kanal_bagi());
    // Two connections of the same pair must not share a binding, while both ends of one connection
    // must agree.
    EXPECT_NE(b1.sunucu->kanal_bagi(), b2.sunucu->kanal_bagi());
    // The binding must differ from the value-initialised array.
    EXPECT_NE(b1.sunucu->kanal_bagi(), decltype(b1.sunucu->kanal_bagi()){});
    // Each end's remote address is the other side's bound address: the peer's endpoint for the
    // server end, the server endpoint for the client end.
    EXPECT_EQ(b1.sunucu->uzak_adres(), u->esi.uc_nokta->yerel_adres());
    EXPECT_EQ(b1.istemci->uzak_adres(), u->sunucu->yerel_adres());
    EXPECT_TRUE(co_await yanki_calisir(*b1.istemci, *b1.sunucu));
    // The reverse direction: here the server end opens the stream.
    EXPECT_TRUE(co_await yanki_calisir(*b2.sunucu, *b2.istemci));
    // Loopback round trips are far below the 333 ms first estimate once samples exist.
    EXPECT_LT(b1.sunucu->rtt_ms(), 333u);
    EXPECT_LT(b1.istemci->rtt_ms(), 333u);
  }(), 10s);
}

TEST(TasimaBaglanti, KapanisKoduVeNedeniKarsiyaUlasir) {
  struct Satir {
    bool sunucu_kapatir;
    std::uint64_t kod;
    std::string neden;
  };
  // Closes started by the server and by the client, a reason with non-ASCII text, and an empty
  // reason with a non-zero code.
  const Satir tablo[] = {
      {true, 0, "bitti"},
      {true, 0, "Mac'te bağlantı kesildi"},
      {false, 0, "yeniden baglandi"},
      {false, 77, ""},
  };
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  for (auto& s : tablo) {
    c.calistir([&]() -> awaitable<void> {
      auto b = co_await u->bagla();
      // Picks which end closes; the other end must see the same code and reason.
      auto& kapatan = s.sunucu_kapatir ? *b.sunucu : *b.istemci;
      auto& karsi = s.sunucu_kapatir ? *b.istemci : *b.sunucu;
      // The other end is waiting for a stream when the close comes.
      Arkaplan bekleyen(co_await asio::this_coro::executor, karsi.tek_yonlu_kabul());
      kapatan.kapat(s.kod, s.neden);
      auto uzakta = co_await karsi.kapanis();
      EXPECT_EQ(uzakta.kod, s.kod);
      EXPECT_EQ(uzakta.neden, s.neden);
      // At the other end the close counts as an application close that came from the peer; at the
      // closing end uzaktan stays false.
      EXPECT_TRUE(uzakta.uygulama);
      EXPECT_TRUE(uzakta.uzaktan);
      auto burada = co_await kapatan.kapanis();
      EXPECT_EQ(burada.neden, s.neden);
      EXPECT_FALSE(burada.uzaktan);
      // The accept started before the close must fail, and when a reason was given its error
      // message contains it.
      auto akis = co_await bekleyen.sonuc();
      EXPECT_FALSE(akis);
      if (!akis && !s.neden.empty()) {
        EXPECT_NE(akis.error().mesaj.find(s.neden), std::string::npos);
      }
      // Once closed, the closing end cannot open new streams.
      EXPECT_FALSE(co_await kapatan.tek_yonlu_ac());
    }(), 10s);
  }
}

TEST(TasimaBaglanti, CanliTutmaBostaBaglantiyiAcikTutar) {
  Calistirici c;
  // The 1500 ms sleep below is far beyond the 400 ms passed to kisa_tasima, so the echo passes
  // only if the idle connection was kept open.
  auto t = kisa_tasima(400ms, 100ms);
  auto u = UcCifti::kur(c.yurutucu(), TestEsiAyari{.tasima = t}, t);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await u->bagla();
    co_await uyu(1500ms);
    EXPECT_TRUE(co_await yanki_calisir(*b.istemci, *b.sunucu));
  }(), 10s);
}

TEST(TasimaBaglanti, SusanKarsiTarafBostaKalmaSuresindeKapanir) {
  Calistirici c;
  auto t = kisa_tasima(400ms, 100ms);
  auto denetim = std::make_shared<BozanSoket::Denetim>();
  // The peer's socket is wrapped so the test can switch it through the shared `denetim`.
  auto u = UcCifti::kur(c.yurutucu(), TestEsiAyari{.tasima = t, .sarici = bozan({}, {}, 1, denetim)}, t);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await u->bagla();
    // After the handshake the peer goes silent; the server end must close on its own.
    denetim->karanlik = true;
    auto bas = std::chrono::steady_clock::now();
    auto son = co_await b.sunucu->kapanis();
    auto gecen = std::chrono::steady_clock::now() - bas;
    // Neither an application close nor one from the peer; the 300 ms to 1500 ms window brackets
    // the 400 ms given to kisa_tasima.
    EXPECT_FALSE(son.uygulama);
    EXPECT_FALSE(son.uzaktan);
    EXPECT_GE(gecen, 300ms);
    EXPECT_LE(gecen, 1500ms);
    EXPECT_FALSE(co_await b.sunucu->tek_yonlu_ac());
  }(), 10s);
}

TEST(TasimaBaglanti, UcNoktaKapanincaKabulBiterVePortBosalir) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  auto adres = u->sunucu->yerel_adres();
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await u->bagla();
    Arkaplan bekleyen(co_await asio::this_coro::executor, u->sunucu->kabul());
    // Lets the background accept start waiting before the endpoint closes.
    co_await uyu(20ms);
    u->sunucu->kapat(9, "kapanıyor");
    // A pending accept ends with nullptr on close, and a later one returns nullptr at once.
    EXPECT_EQ(co_await bekleyen.sonuc(), nullptr);
    EXPECT_EQ(co_await u->sunucu->kabul(), nullptr);
    // Closing the endpoint closes its connections, and the client sees the endpoint's code and
    // reason as the peer's.
    auto son = co_await b.istemci->kapanis();
    EXPECT_EQ(son.kod, 9u);
    EXPECT_EQ(son.neden, "kapanıyor");
    EXPECT_TRUE(son.uzaktan);
  }(), 10s);
  // The socket went with the endpoint: the port can be bound again at once.
  auto tekrar = udp_soketi_ac(c.yurutucu(), adres);
  // Prints the bind error if the port is still held.
  EXPECT_TRUE(tekrar) << (tekrar ? "" : tekrar.error().mesaj);
  if (tekrar) (*tekrar)->kapat();
}

TEST(TasimaBaglanti, BirakilanBaglantiKapanir) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await u->bagla();
    // Dropping the server end's last reference must close it as an application close with code 0,
    // seen by the client as remote.
    b.sunucu.reset();
    auto son = co_await b.istemci->kapanis();
    EXPECT_TRUE(son.uygulama);
    EXPECT_TRUE(son.uzaktan);
    EXPECT_EQ(son.kod, 0u);
  }(), 10s);
}

TEST(TasimaBaglanti, YalnizSunucuOlanUcNoktaBaglantiAcmaz) {
  Calistirici c;
  auto u = UcCifti::kur(c.yurutucu());
  // Dialling out from a server endpoint fails, and the message starts with the fixed prefix.
  auto sonuc = c.calistir(u->sunucu->baglan({asio::ip::address_v4::loopback(), 9}), 5s);
  ASSERT_FALSE(sonuc);
  EXPECT_TRUE(sonuc.error().mesaj.starts_with("bağlantı kurulamadı: ")) << sonuc.error().mesaj;
  // Building an endpoint with a default UcNoktaAyari must fail as well.
  EXPECT_FALSE(uc_nokta_kur(c.yurutucu(), *udp_soketi_ac(c.yurutucu(), {}), UcNoktaAyari{}));
}
