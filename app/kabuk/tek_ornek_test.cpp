#include "app/kabuk/tek_ornek.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "ortak/saat.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/test/alt_surec.hpp"
#include "ortak/test/geri_donus.hpp"
#include "sistem/test/baglanti_seli.hpp"

namespace app {
namespace {

using namespace std::chrono_literals;

TEST(TekOrnek, IstekKelimesi) {
  struct Durum {
    std::vector<std::string> argumanlar;
    std::string_view kelime;
  } durumlar[] = {
      {{"program"}, "ayarlar"},
      {{"program", "--ayarlar"}, "ayarlar"},
      {{"program", "--ayarlar", "x", "--cihaz-ekle"}, "cihaz-ekle"},
      {{"--cihaz-ekle"}, "cihaz-ekle"},  // the program path counts too
      {{"program", "--CIHAZ-EKLE"}, "ayarlar"},
      {{"program", "--cihaz-ekle=1"}, "ayarlar"},
  };
  for (auto& d : durumlar) EXPECT_EQ(iletilecek_istek(d.argumanlar), d.kelime) << d.argumanlar.back();
}

TEST(TekOrnek, AlinanPencereEtiketi) {
  struct Durum {
    std::string alinan;
    std::string_view etiket;
  } durumlar[] = {
      {"cihaz-ekle\n", "cihaz-ekle"},  {"cihaz-ekle\r\n", "cihaz-ekle"}, {"  cihaz-ekle \t", "cihaz-ekle"},
      {"\xc2\xa0" "cihaz-ekle", "cihaz-ekle"},  // U+00A0 is white space too
      {"cihaz-ekle", "cihaz-ekle"},    {"ayarlar\n", "ayarlar"},         {"", "ayarlar"},
      {"cihaz-", "ayarlar"},           {"CIHAZ-EKLE\n", "ayarlar"},      {"\xff" "cihaz-ekle", "ayarlar"},
      {"cihaz-ekle\nayarlar\n", "ayarlar"},
  };
  for (auto& d : durumlar) EXPECT_EQ(istenen_pencere(d.alinan), d.etiket) << d.alinan;
}

// The labels the listener hands over, in order.
class Istekler {
 public:
  std::function<void(std::string_view)> ac() {
    return [this](std::string_view e) {
      std::lock_guard k(kilit_);
      gelen_.emplace_back(e);
      cv_.notify_all();
    };
  }
  std::optional<std::string> bekle(std::chrono::milliseconds sure = 5s) {
    std::unique_lock k(kilit_);
    if (!cv_.wait_for(k, sure, [&] { return !gelen_.empty(); })) return std::nullopt;
    auto e = gelen_.front();
    gelen_.pop_front();
    return e;
  }

 private:
  std::mutex kilit_;
  std::condition_variable cv_;
  std::deque<std::string> gelen_;
};

int baglan(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  auto a = ortak::test::geri_donus_adresi(port);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

TEST(TekOrnek, IkinciBaslangicIstediginiIletir) {
  Istekler istekler;
  auto d = TekOrnekDinleyici::baslat(istekler.ac(), {.port = 0});
  ASSERT_TRUE(d);
  EXPECT_EQ(calisan_ornege_ilet({"program", "--ayarlar", "--cihaz-ekle"}, {.port = d->port()}), true);
  EXPECT_EQ(istekler.bekle(), "cihaz-ekle");
  EXPECT_EQ(calisan_ornege_ilet({"program"}, {.port = d->port()}), true);
  EXPECT_EQ(istekler.bekle(), "ayarlar");

  // The port is taken: a second listener is not made, and nothing answers once the first is gone.
  EXPECT_FALSE(TekOrnekDinleyici::baslat(istekler.ac(), {.port = d->port()}));
  auto port = d->port();
  d.reset();
  EXPECT_EQ(calisan_ornege_ilet({"program"}, {.port = port}), false);
}

// A listening socket of the test's own.
struct Dinleyen : ortak::test::GeriDonusSoketi {
  Dinleyen() : GeriDonusSoketi(ortak::test::geri_donus_soketi(true)) {}
  // What the connections made so far sent; none when there was none. A connection of its own,
  // queued behind them, tells where they end without a wait.
  std::optional<std::string> alinan() {
    ortak::Tanimlayici isaret(baglan(port));
    sockaddr_in yerel{};
    socklen_t boy = sizeof yerel;
    ::getsockname(isaret.fd(), reinterpret_cast<sockaddr*>(&yerel), &boy);
    std::optional<std::string> r;
    for (;;) {
      sockaddr_in karsi{};
      boy = sizeof karsi;
      ortak::Tanimlayici c(::accept4(fd.fd(), reinterpret_cast<sockaddr*>(&karsi), &boy, SOCK_CLOEXEC));
      if (!c.acik() || karsi.sin_port == yerel.sin_port) return r;
      timeval t{5, 0};
      ::setsockopt(c.fd(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
      char b[64];
      if (!r) r.emplace();
      for (ssize_t n; (n = ::recv(c.fd(), b, sizeof b, 0)) > 0;) r->append(b, static_cast<std::size_t>(n));
    }
  }
};

// The port is one for every user of the computer. Another user's program listening there used to
// get the request, and the start ended with 0 having opened nothing; the request goes only to a
// listener of the program's own user now. Another user's listener, or one whose owner cannot be
// asked, gets nothing, and the start hears why.
TEST(TekOrnek, YalnizKendiKullanicisininKopyasinaIletir) {
  const uid_t ben = ::geteuid();
  auto sorulamaz = [](const sockaddr_in&) -> ortak::Sonuc<std::optional<uid_t>> { return ortak::hata("netlink yok"); };
  struct Durum {
    const char* ad;
    bool baska_kullanici_dinler;  // a program of another user (through setpriv), else the test's socket
    uid_t kullanici;              // whose listener the client is told to hand the request to
    DinleyiciSahibi sahibi;
    std::optional<bool> iletildi;  // none: refused
    std::string hata;              // "{port}" for the port
    std::optional<std::string> alinan;  // what the test's socket got; none: not even a connection
  } durumlar[] = {
      {"kendi kopyası", false, ben, {}, true, "", "ayarlar\n"},
      {"başka kullanıcının dinleyicisi", false, ben + 1, {}, std::nullopt,
       fmt::format("127.0.0.1:{{port}} portunu başka bir kullanıcının ({}) programı tutuyor", ben), std::nullopt},
      {"sahibi sorulamıyor", false, ben, sorulamaz, std::nullopt,
       "127.0.0.1:{port} portunu kimin tuttuğu öğrenilemedi: netlink yok", std::nullopt},
      {"başka kullanıcının programı", true, ben, {}, std::nullopt,
       fmt::format("127.0.0.1:{{port}} portunu başka bir kullanıcının ({}) programı tutuyor",
                   sistem::test::BASKA_KULLANICI),
       std::nullopt},
  };
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    std::optional<Dinleyen> dinleyen;
    std::optional<ortak::test::AltSurec> baskasi;
    std::uint16_t port;
    if (d.baska_kullanici_dinler) {
      if (auto engel = sistem::test::baska_kullanici_engeli()) {
        std::cout << *engel << ": satır atlandı\n";
        continue;
      }
      port = ortak::test::bos_port();
      auto s = sistem::test::baglanti_seli({"dinle", "127.0.0.1", std::to_string(port)}, sistem::test::BASKA_KULLANICI);
      ASSERT_TRUE(s) << s.error().mesaj;
      baskasi.emplace(std::move(*s));
    } else {
      port = dinleyen.emplace().port;
      ASSERT_NE(port, 0);
    }
    auto r = calisan_ornege_ilet({"program"}, {.port = port, .kullanici = d.kullanici, .sahibi = d.sahibi});
    if (d.iletildi) {
      EXPECT_EQ(r, *d.iletildi);
    } else if (r) {
      ADD_FAILURE() << "not refused: " << *r;
    } else {
      auto beklenen = d.hata;
      beklenen.replace(beklenen.find("{port}"), 6, std::to_string(port));
      EXPECT_EQ(r.error().mesaj, beklenen);
    }
    if (dinleyen) {
      EXPECT_EQ(dinleyen->alinan(), d.alinan) << "what the listener was sent";
    }
  }
}

// What the listener makes of connections that do not send one whole word.
TEST(TekOrnek, DinleyiciTekOkumaYapar) {
  Istekler istekler;
  auto d = TekOrnekDinleyici::baslat(istekler.ac(), {.port = 0, .okuma_suresi = 50ms, .birlestirme = 0ms});
  ASSERT_TRUE(d);
  auto gonder = [&](std::vector<std::string> parcalar) {
    int fd = baglan(d->port());
    for (std::size_t i = 0; i < parcalar.size(); ++i) {
      if (i) std::this_thread::sleep_for(300ms);  // the first part is read alone
      ::send(fd, parcalar[i].data(), parcalar[i].size(), MSG_NOSIGNAL);
    }
    auto e = istekler.bekle();
    ::close(fd);
    return e;
  };
  EXPECT_EQ(gonder({}), "ayarlar") << "nothing sent: the read times out";
  EXPECT_EQ(gonder({"cihaz-", "ekle\n"}), "ayarlar") << "split request";
  EXPECT_EQ(gonder({std::string(40, 'x') + "cihaz-ekle\n"}), "ayarlar");
  // Only the first 32 bytes are looked at: here they are the word and blanks.
  EXPECT_EQ(gonder({"cihaz-ekle" + std::string(30, ' ') + "x\n"}), "cihaz-ekle");
  EXPECT_EQ(gonder({" cihaz-ekle\r\n"}), "cihaz-ekle");
}

// A connection that sends nothing: set up within five seconds (it waits in the listener's backlog
// or has been accepted), else none.
std::optional<ortak::Tanimlayici> bos_baglanti(std::uint16_t port) {
  ortak::Tanimlayici fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  auto a = ortak::test::geri_donus_adresi(port);
  if (::connect(fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    pollfd p{fd.fd(), POLLOUT, 0};
    int hata = 0;
    socklen_t boy = sizeof hata;
    if (errno != EINPROGRESS || ::poll(&p, 1, 5000) != 1 ||
        ::getsockopt(fd.fd(), SOL_SOCKET, SO_ERROR, &hata, &boy) != 0 || hata != 0)
      return std::nullopt;
  }
  return fd;
}

// A local process holding idle connections (more than the old backlog of 16) neither keeps a real
// second start from handing over nor delays its request: each connection waits on its own.
TEST(TekOrnek, BosBaglantilarIstegiBekletmez) {
  Istekler istekler;
  auto d = TekOrnekDinleyici::baslat(istekler.ac(), {.port = 0, .okuma_suresi = 60s});
  ASSERT_TRUE(d);
  std::vector<ortak::Tanimlayici> bos;
  for (int i = 0; i < 40; ++i) {
    auto b = bos_baglanti(d->port());
    ASSERT_TRUE(b) << i;
    bos.push_back(std::move(*b));
  }
  EXPECT_EQ(calisan_ornege_ilet({"program", "--cihaz-ekle"}, {.port = d->port()}), true);
  EXPECT_EQ(istekler.bekle(), "cihaz-ekle");
}

// Beyond 32 connections waiting at once, the oldest is closed and opens nothing.
TEST(TekOrnek, EnEskiBaglantiBirakilir) {
  Istekler istekler;
  auto d = TekOrnekDinleyici::baslat(istekler.ac(), {.port = 0, .okuma_suresi = 60s});
  ASSERT_TRUE(d);
  std::vector<ortak::Tanimlayici> bos;
  for (std::size_t i = 0; i <= TEK_ORNEK_BAGLANTI_SINIRI; ++i) {
    auto b = bos_baglanti(d->port());
    ASSERT_TRUE(b) << i;
    bos.push_back(std::move(*b));
  }
  // The listener closes the first: its end reads the end of the stream.
  pollfd p{bos.front().fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  char c;
  EXPECT_EQ(::recv(bos.front().fd(), &c, 1, 0), 0);
  pollfd ikinci{bos[1].fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&ikinci, 1, 200), 0) << "the second still waits";
  EXPECT_EQ(calisan_ornege_ilet({"program"}, {.port = d->port()}), true);
  EXPECT_EQ(istekler.bekle(), "ayarlar");
  EXPECT_EQ(istekler.bekle(500ms), std::nullopt) << "the dropped one opened nothing";
}

// Requests for one window within a second of the one before open it once; another window's do
// not count.
TEST(TekOrnek, BirlestirmeTablosu) {
  struct Istek {
    std::string_view etiket;
    int ms;
    bool acilir;
  } istekler[] = {
      {"ayarlar", 0, true},       {"ayarlar", 999, false},  {"cihaz-ekle", 999, true},
      {"ayarlar", 1998, false},   // within a second of the one merged before
      {"cihaz-ekle", 1998, false}, {"ayarlar", 2998, true}, {"cihaz-ekle", 3500, true},
  };
  IstekBirlestirici b(TEK_ORNEK_BIRLESTIRME);
  for (auto& i : istekler)
    EXPECT_EQ(b.acilir(i.etiket, ortak::MonotonZaman{} + std::chrono::milliseconds(i.ms)), i.acilir)
        << i.etiket << " " << i.ms;
}

// The same over the socket, on a clock that stands still until the test moves it.
TEST(TekOrnek, YakinIsteklerBirlesir) {
  ortak::SahteSaat saat;
  Istekler istekler;
  auto d = TekOrnekDinleyici::baslat(istekler.ac(), {.port = 0, .saat = &saat});
  ASSERT_TRUE(d);
  auto ilet = [&](std::vector<std::string> argumanlar) {
    ASSERT_EQ(calisan_ornege_ilet(argumanlar, {.port = d->port()}), true);
  };
  ilet({"program"});
  ilet({"program"});
  ilet({"program", "--cihaz-ekle"});
  EXPECT_EQ(istekler.bekle(), "ayarlar");
  EXPECT_EQ(istekler.bekle(), "cihaz-ekle") << "the second settings request was merged";
  saat.ilerlet(1000ms);
  ilet({"program"});
  EXPECT_EQ(istekler.bekle(), "ayarlar");
}

// The death test's child: a listener whose accept fails (no descriptor left) while a connection
// waits. It ends itself at the third rest; a loop that spun instead would never rest. The limit
// leaves room for the listening socket and the waiting connection's client end alone.
[[noreturn]] void kabul_hatasi_cocugu() {
  ::alarm(10);
  int dinlenen = 0;
  TekOrnekDinleyici::Ayar ayar;
  ayar.port = 0;
  ayar.uyu = [&](std::chrono::milliseconds s) {
    if (s != TEK_ORNEK_KABUL_ARASI) _exit(4);
    if (++dinlenen == 3) _exit(0);
  };
  // The two lowest free descriptors, and none above them.
  int bos = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int bos2 = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (bos < 0 || bos2 < 0) _exit(6);
  ::close(bos);
  ::close(bos2);
  rlimit s{static_cast<rlim_t>(bos2) + 1, static_cast<rlim_t>(bos2) + 1};
  if (::setrlimit(RLIMIT_NOFILE, &s) != 0) _exit(7);
  auto d = TekOrnekDinleyici::baslat([](std::string_view) { _exit(3); }, ayar);
  if (!d) _exit(5);
  int istemci = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  auto a = ortak::test::geri_donus_adresi(d->port());
  if (istemci < 0 || ::connect(istemci, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(8);
  for (;;) ::pause();
}

// A failing accept makes the loop rest before it tries again, instead of spinning.
TEST(TekOrnekDeathTest, KabulHatasindaBekler) { EXPECT_EXIT(kabul_hatasi_cocugu(), ::testing::ExitedWithCode(0), ""); }

}  // namespace
}  // namespace app
