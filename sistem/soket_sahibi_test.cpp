/*
 * Checks SoketSahibiSorgusu against real loopback TCP connections. A Dinleyici makes both ends in
 * this process, so each connection can be asked about from its accepted side and its client side.
 * Other tests cover a peer that closed or reset, descriptors that are not TCP connections, and a
 * listener lookup. Connections and listeners held by another user come from baglanti_seli and are
 * skipped unless root with setpriv.
 */
#include "sistem/soket_sahibi.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ortak/test/bekle.hpp"
#include "ortak/test/geri_donus.hpp"
#include "sistem/test/baglanti_seli.hpp"

namespace sistem {
namespace {

using ortak::Tanimlayici;

// Binds port 0 so the kernel picks a free loopback port; getsockname reads it back into `port` in
// host order.
struct Dinleyici {
  Tanimlayici fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::uint16_t port = 0;
  Dinleyici() {
    auto a = ortak::test::geri_donus_adresi(0);
    socklen_t boy = sizeof a;
    EXPECT_EQ(::bind(fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd.fd(), 16), 0);
    ::getsockname(fd.fd(), reinterpret_cast<sockaddr*>(&a), &boy);
    port = ntohs(a.sin_port);
  }
  Tanimlayici baglan() const {
    Tanimlayici c(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    auto a = ortak::test::geri_donus_adresi(port);
    EXPECT_EQ(::connect(c.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return c;
  }
  // Blocks until a connection is queued, so it is called only after baglan or after the other
  // program reports it has connected.
  Tanimlayici kabul() const { return Tanimlayici(::accept4(fd.fd(), nullptr, nullptr, SOCK_CLOEXEC)); }
};

// The owner found; a failed lookup fails the test.
std::optional<uid_t> sahip(const ortak::Sonuc<std::optional<uid_t>>& r) {
  if (!r) ADD_FAILURE() << r.error().mesaj;
  // A failed lookup is recorded as a failure and then read as none, so the caller's EXPECT_EQ
  // still gets a value to compare.
  return r.value_or(std::nullopt);
}

SoketSahibiSorgusu sorgu() {
  auto s = SoketSahibiSorgusu::ac();
  if (!s) ADD_FAILURE() << s.error().mesaj;
  return std::move(*s);
}

TEST(SoketSahibi, IkiUcDaBuKullanicinin) {
  Dinleyici d;
  auto istemci = d.baglan();
  auto sunucu = d.kabul();
  auto s = sorgu();
  EXPECT_EQ(sahip(s.karsi_ucun_sahibi(sunucu.fd())), std::optional<uid_t>(::getuid()));
  EXPECT_EQ(sahip(s.karsi_ucun_sahibi(istemci.fd())), std::optional<uid_t>(::getuid()));
  EXPECT_TRUE(s.karsi_uc_kullanicinin(sunucu.fd(), ::getuid()));
  // A uid other than this process's must not match, even though the peer exists and has an owner.
  EXPECT_FALSE(s.karsi_uc_kullanicinin(sunucu.fd(), ::getuid() + 1));
}

// A peer that has let its socket go is nobody's, even though the kernel still keeps its end
// (FIN_WAIT, TIME_WAIT) or has dropped it (reset).
TEST(SoketSahibi, BirakilanUcSahipsizdir) {
  struct Satir {
    const char* ad;
    bool sifirla;
  };
  // A plain close leaves the client end in FIN_WAIT without an owner. SO_LINGER {1, 0} makes close
  // send a reset, so the kernel drops that end.
  for (auto [ad, sifirla] : {Satir{"kapatti", false}, Satir{"sifirladi", true}}) {
    SCOPED_TRACE(ad);
    Dinleyici d;
    auto istemci = d.baglan();
    auto sunucu = d.kabul();
    if (sifirla) {
      linger hemen{1, 0};
      ::setsockopt(istemci.fd(), SOL_SOCKET, SO_LINGER, &hemen, sizeof hemen);
    }
    // Assigning an empty Tanimlayici lets the client socket go before the lookup is made.
    istemci = Tanimlayici{};
    auto s = sorgu();
    EXPECT_EQ(sahip(s.karsi_ucun_sahibi(sunucu.fd())), std::nullopt);
  }
}

// Connecting UDP to port 9 sends nothing, so it succeeds with no listener there. A pipe has no
// socket address, so getsockname fails and the lookup errs.
TEST(SoketSahibi, TcpBaglantisiOlmayanSorulamaz) {
  Tanimlayici udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  auto a = ortak::test::geri_donus_adresi(9);
  ASSERT_EQ(::connect(udp.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int boru[2];
  ASSERT_EQ(::pipe2(boru, O_CLOEXEC), 0);
  Tanimlayici okuma(boru[0]), yazma(boru[1]);
  auto s = sorgu();
  // A connected UDP socket has addresses, but no TCP socket answers them.
  auto r = s.karsi_ucun_sahibi(udp.fd());
  // Either answer is accepted: no TCP socket matches the UDP socket's addresses.
  EXPECT_TRUE(!r || !*r);
  EXPECT_FALSE(s.karsi_ucun_sahibi(okuma.fd()));
  EXPECT_FALSE(s.karsi_uc_kullanicinin(okuma.fd(), ::getuid()));
}

TEST(SoketSahibi, BaskaKullanicininBaglantisi) {
  if (auto engel = test::baska_kullanici_engeli()) GTEST_SKIP() << *engel;
  Dinleyici d;
  // damla with one connection prints "hazir" after its first connect attempt, so the kabul below
  // has a connection to take.
  auto sel = test::baglanti_seli({"damla", "127.0.0.1", std::to_string(d.port), "1"}, test::BASKA_KULLANICI);
  ASSERT_TRUE(sel) << sel.error().mesaj;
  auto sunucu = d.kabul();
  auto s = sorgu();
  EXPECT_EQ(sahip(s.karsi_ucun_sahibi(sunucu.fd())), std::optional<uid_t>(test::BASKA_KULLANICI));
  EXPECT_FALSE(s.karsi_uc_kullanicinin(sunucu.fd(), ::getuid()));
}

TEST(SoketSahibi, DinleyicininSahibi) {
  auto s = sorgu();
  // Held in an optional so the listener can be closed midway with reset.
  std::optional<Dinleyici> d(std::in_place);
  auto adres = ortak::test::geri_donus_adresi(d->port);
  EXPECT_EQ(sahip(s.dinleyicinin_sahibi(adres)), std::optional<uid_t>(::getuid()));
  // Once it has gone nothing listens there.
  d.reset();
  EXPECT_EQ(sahip(s.dinleyicinin_sahibi(adres)), std::nullopt);

  // The same-user checks above have already run when this skips.
  if (auto engel = test::baska_kullanici_engeli()) GTEST_SKIP() << *engel;
  auto port = ortak::test::bos_port();
  auto sel = test::baglanti_seli({"dinle", "127.0.0.1", std::to_string(port)}, test::BASKA_KULLANICI);
  ASSERT_TRUE(sel) << sel.error().mesaj;
  EXPECT_EQ(sahip(s.dinleyicinin_sahibi(ortak::test::geri_donus_adresi(port))), std::optional<uid_t>(test::BASKA_KULLANICI));
}

}  // namespace
}  // namespace sistem
