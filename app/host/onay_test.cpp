/*
 * Tests the host's pairing flow: onay_istegi_isle and onay_gorevi, onay_adresi, and Host's
 * onay_yanit and eslesme. Each test keeps the one-shot receiver that the tablet's session would
 * hold, so it can check what that session sees: an answer, still waiting (ZamanAsimi on a zero
 * wait), or withdrawn (Dusuruldu, the sender dropped without an answer). The shown offer is read
 * under the approval lock.
 */
#include "app/host/onay.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include "app/host/host.hpp"
#include "app/host/test/host_duzeni.hpp"

using namespace app;
using app::test::HostDuzeni;
namespace ch = std::chrono;

namespace {

using Cevap = std::expected<bool, ortak::TekSeferlikHatasi>;

// The answer the session sees now: the value, or why there is none (no wait).
Cevap cevap(ortak::TekSeferlikAlici<bool>& alici) {
  // A zero wait on its own io_context makes this a non-blocking look at the receiver.
  asio::io_context io;
  auto f = asio::co_spawn(io, alici.al(ch::nanoseconds::zero()), asio::use_future);
  io.run();
  return f.get();
}

// The request to hand to the host, together with the receiver end the test keeps.
struct Istek {
  ekran::OnayIstegi istek;
  ortak::TekSeferlikAlici<bool> alici;
};

Istek istek(std::string kod = "123 456", std::string adres = "192.168.1.50") {
  auto [g, a] = ortak::tek_seferlik<bool>();
  return {ekran::OnayIstegi{.ad = "Galaxy",
                            .kod = std::move(kod),
                            .tur = ekran::CihazTuru::Android,
                            .ekran = {2560, 1600, 60},
                            .adres = asio::ip::make_address(adres),
                            .cevap = std::move(g)},
          std::move(a)};
}

// Copies the offer under the approval lock; none when nothing is pending.
std::optional<OnayTeklifi> teklif(Host& h) {
  return h.onay.ile([](auto& o) -> std::optional<OnayTeklifi> {
    if (!o) return std::nullopt;
    return o->teklif;
  });
}

}  // namespace

// Pairing is closed in a fresh HostDuzeni, so the request is answered false at once and nothing is
// shown.
TEST(Onay, EslesmeKapaliykenHemenReddedilir) {
  HostDuzeni d;
  auto& h = d.kur();
  auto i = istek();
  EXPECT_FALSE(onay_istegi_isle(*h, std::move(i.istek)));
  EXPECT_EQ(cevap(i.alici), false);
  EXPECT_EQ(teklif(*h), std::nullopt);
}

// The deadline is the wall time plus the request's default wait, in milliseconds.
// 1'700'000'000'123.9 ms plus 60 s gives 1'700'000'060'123, because the division by 1000 drops the
// .9. Showing a request also clears the old refusal reason.
TEST(Onay, BekleyenOnayGosterilir) {
  HostDuzeni d;
  auto& h = d.kur();
  h->eslesme(true);
  h->son_ret.ile([](auto& s) { s = "eski neden"; });
  d.saat.duvar_ayarla(ortak::DuvarZamani{ch::nanoseconds{1'700'000'000'123'900'000}});
  auto i = istek();
  ASSERT_TRUE(onay_istegi_isle(*h, std::move(i.istek)));
  EXPECT_EQ(teklif(*h), (OnayTeklifi{.ad = "Galaxy",
                                     .kod = "123 456",
                                     .tur = ekran::CihazTuru::Android,
                                     .ekran = {2560, 1600, 60},
                                     .adres = "192.168.1.50",
                                     .bitis = 1'700'000'060'123}));
  EXPECT_EQ(h->son_ret.kopya(), std::nullopt);
  EXPECT_EQ(cevap(i.alici), std::unexpected(ortak::TekSeferlikHatasi::ZamanAsimi)) << "still waiting";
}

TEST(Onay, Adres) {
  EXPECT_EQ(onay_adresi(asio::ip::make_address("192.168.1.50"), false), "192.168.1.50");
  // IPv6 addresses print in compressed form.
  EXPECT_EQ(onay_adresi(asio::ip::make_address("2001:db8:0:0:0:0:0:1"), false), "2001:db8::1");
  // Only a cable link hides the address; a network peer in that range shows it.
  EXPECT_EQ(onay_adresi(asio::ip::make_address("169.254.77.2"), true), "");
  EXPECT_EQ(onay_adresi(asio::ip::make_address("169.254.77.9"), false), "169.254.77.9");
}

// The same address is hidden or shown depending only on the request's kablo flag.
TEST(Onay, KablodanGelenIstekAdresGostermez) {
  HostDuzeni d;
  auto& h = d.kur();
  h->eslesme(true);
  auto kablolu = istek("123 456", "169.254.77.2");
  kablolu.istek.kablo = true;
  ASSERT_TRUE(onay_istegi_isle(*h, std::move(kablolu.istek)));
  EXPECT_EQ(teklif(*h)->adres, "");
  auto agdan = istek("654 321", "169.254.77.2");
  ASSERT_TRUE(onay_istegi_isle(*h, std::move(agdan.istek)));
  EXPECT_EQ(teklif(*h)->adres, "169.254.77.2");
}

// Replacing the approval destroys the first request's sender without an answer, so its session
// sees Dusuruldu rather than false.
TEST(Onay, YeniIstekEskisiniGeriCeker) {
  HostDuzeni d;
  auto& h = d.kur();
  h->eslesme(true);
  auto ilk = istek("111 111");
  auto ikinci = istek("222 222", "fe80::1");
  onay_istegi_isle(*h, std::move(ilk.istek));
  onay_istegi_isle(*h, std::move(ikinci.istek));
  EXPECT_EQ(cevap(ilk.alici), std::unexpected(ortak::TekSeferlikHatasi::Dusuruldu));
  EXPECT_EQ(teklif(*h)->kod, "222 222");
  EXPECT_EQ(teklif(*h)->adres, "fe80::1");
}

// The receiver is dropped before handling, so the check on the closed answer channel returns
// false. That check comes before the reason is reset, so the reason stays.
TEST(Onay, OturumuBitenIstekGosterilmez) {
  // The tablet left before the request was handled: its session no longer waits, and its end has
  // already cleared whatever was pending. Showing it would outlive the session.
  HostDuzeni d;
  auto& h = d.kur();
  h->eslesme(true);
  h->son_ret.ile([](auto& s) { s = "bağlantı koptu"; });
  auto i = istek();
  { auto vazgecen = std::move(i.alici); }
  EXPECT_FALSE(onay_istegi_isle(*h, std::move(i.istek)));
  EXPECT_EQ(teklif(*h), std::nullopt);
  EXPECT_EQ(h->son_ret.kopya(), "bağlantı koptu") << "the reason of that end stays shown";
}

// The final onay_yanit has no code, so it answers whatever is pending.
TEST(Onay, YanitKodaBaglidir) {
  HostDuzeni d;
  auto& h = d.kur();
  h->eslesme(true);
  auto i = istek("123 456");
  onay_istegi_isle(*h, std::move(i.istek));
  h->onay_yanit(true, "999 999");
  EXPECT_TRUE(teklif(*h)) << "an answer to a code no longer shown changes nothing";
  EXPECT_EQ(cevap(i.alici), std::unexpected(ortak::TekSeferlikHatasi::ZamanAsimi));
  h->onay_yanit(true, "123 456");
  EXPECT_EQ(cevap(i.alici), true);
  EXPECT_EQ(teklif(*h), std::nullopt);
  h->onay_yanit(false);  // nothing pending: no effect

  auto j = istek();
  onay_istegi_isle(*h, std::move(j.istek));
  h->onay_yanit(false);
  EXPECT_EQ(cevap(j.alici), false);
}

// Opening pairing again clears the reason but keeps the approval. Closing it refuses the pending
// request with false.
TEST(Onay, EslesmeyiKapatmakBekleyeniReddeder) {
  HostDuzeni d;
  auto& h = d.kur();
  h->eslesme(true);
  auto i = istek();
  onay_istegi_isle(*h, std::move(i.istek));
  h->son_ret.ile([](auto& s) { s = "neden"; });
  h->eslesme(true);
  EXPECT_TRUE(teklif(*h)) << "opening again keeps the approval";
  EXPECT_EQ(h->son_ret.kopya(), std::nullopt);

  h->son_ret.ile([](auto& s) { s = "neden"; });
  h->eslesme(false);
  EXPECT_FALSE(h->eslesme_acik->load());
  EXPECT_EQ(cevap(i.alici), false);
  EXPECT_EQ(teklif(*h), std::nullopt);
  EXPECT_EQ(h->son_ret.kopya(), std::nullopt);
}

// poll runs the task until it waits on the channel. The request made while pairing is closed is
// refused without either callback. The two later requests each call both callbacks, and dropping
// the sender ends the loop so run returns.
TEST(Onay, GorevBildirirVePencereyiAcar) {
  HostDuzeni d;
  auto& h = d.kur();
  auto [gonderici, alici] = ortak::kanal<ekran::OnayIstegi>(ekran::ONAY_KANALI_KAPASITESI);
  auto kapali = istek();
  gonderici.gonder_dene(std::move(kapali.istek));
  int bildirim = 0, pencere = 0;
  asio::io_context io;
  asio::co_spawn(io, onay_gorevi(std::move(alici), h, [&] { ++bildirim; }, [&] { ++pencere; }), asio::detached);
  io.poll();
  EXPECT_EQ(cevap(kapali.alici), false);
  EXPECT_EQ(bildirim + pencere, 0) << "a refusal while pairing is closed shows nothing";

  h->eslesme(true);
  auto a = istek("111 111"), b = istek("222 222");
  gonderici.gonder_dene(std::move(a.istek));
  gonderici.gonder_dene(std::move(b.istek));
  { auto birak = std::move(gonderici); }
  io.run();
  EXPECT_EQ(bildirim, 2);
  EXPECT_EQ(pencere, 2);
  EXPECT_EQ(teklif(*h)->kod, "222 222");
}
