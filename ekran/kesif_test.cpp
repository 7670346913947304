#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "ekran/kesif.hpp"
#include "ortak/utf8.hpp"

using namespace ekran;

namespace {

std::string tekrar(std::string_view s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A plain UDP socket on 127.0.0.1 playing the peer. Reads give up after 5 s so a broken responder fails
// the test instead of hanging it; no test waits for that in the normal case.
class Yoklayici {
 public:
  Yoklayici() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a = adres(0);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    timeval t{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~Yoklayici() { ::close(fd_); }
  Yoklayici(const Yoklayici&) = delete;

  static sockaddr_in adres(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  void gonder(std::uint16_t port, std::string_view veri) {
    auto a = adres(port);
    ASSERT_EQ(::sendto(fd_, veri.data(), veri.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
              static_cast<ssize_t>(veri.size()));
  }

  // The next datagram, or none after the 5 s guard.
  std::optional<std::string> al(std::uint16_t* kaynak_port = nullptr) {
    char b[2048];
    sockaddr_in a{};
    socklen_t n = sizeof a;
    auto r = ::recvfrom(fd_, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&a), &n);
    if (r < 0) return std::nullopt;
    if (kaynak_port) *kaynak_port = ntohs(a.sin_port);
    return std::string(b, static_cast<std::size_t>(r));
  }

  // Whether a datagram is already waiting.
  bool bekleyen_var() {
    char b[1];
    return ::recv(fd_, b, sizeof b, MSG_DONTWAIT | MSG_PEEK) >= 0;
  }

 private:
  int fd_;
};

class Kesif : public ::testing::Test {
 protected:
  void SetUp() override {
    is_ = std::thread([this] { io_.run(); });
  }
  void TearDown() override {
    gorevler_.clear();
    bekci_.reset();
    is_.join();
  }

  KesifGorevi& baslat(std::string_view ad, std::uint16_t port = 0) {
    KesifAyari a;
    a.adres = asio::ip::make_address_v4("127.0.0.1");
    a.port = port;
    a.gunluk = [this](std::string_view satir) {
      std::lock_guard k(kilit_);
      satirlar_.emplace_back(satir);
    };
    gorevler_.push_back(kesif_gorevi(io_.get_executor(), ad, std::move(a)));
    return *gorevler_.back();
  }

  std::vector<std::string> satirlar() {
    std::lock_guard k(kilit_);
    return satirlar_;
  }

  // Probes once and expects exactly `yanit` back, and nothing more.
  void cevaplar(Yoklayici& y, std::uint16_t port, std::string_view yanit) {
    y.gonder(port, "OMBD?");
    std::uint16_t kaynak = 0;
    EXPECT_EQ(y.al(&kaynak), std::string(yanit));
    EXPECT_EQ(kaynak, port);
  }

  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> bekci_{io_.get_executor()};
  std::thread is_;
  std::mutex kilit_;
  std::vector<std::string> satirlar_;
  std::vector<std::unique_ptr<KesifGorevi>> gorevler_;
};

}  // namespace

TEST(KesifAdi, NoktaliVirgulSilinirVe64KodNoktasinaKesilir) {
  struct Durum { std::string ad, beklenen; };
  const std::vector<Durum> tablo{
      {"Ofis PC", "Ofis PC"},
      {"a;b;;c;", "abc"},
      {tekrar("x", 100), tekrar("x", 64)},
      {tekrar("ğ", 64), tekrar("ğ", 64)},
      {tekrar("ğ", 65), tekrar("ğ", 64)},
      {tekrar("\xF0\x9F\x98\x80", 64), tekrar("\xF0\x9F\x98\x80", 64)},
      {tekrar("a;", 70), tekrar("a", 64)},  // cut after the semicolons are gone
      {"", ""},
  };
  for (auto& d : tablo) {
    auto s = kesif_adi(d.ad);
    EXPECT_EQ(s, d.beklenen) << d.ad;
    EXPECT_TRUE(ortak::utf8_gecerli(s));
  }
  EXPECT_EQ(kesif_yaniti(7180, "Ofis PC"), "OMBD!7180;Ofis PC;windows");
  EXPECT_EQ(kesif_yaniti(7180, "a;b"), "OMBD!7180;ab;windows");
}

TEST_F(Kesif, SoruHerGonderenineCevaplanir) {
  auto& g = baslat("Ofis PC");
  ASSERT_TRUE(g.calisiyor());
  ASSERT_NE(g.port(), 0);
  const std::string yanit = "OMBD!7180;Ofis PC;windows";
  ASSERT_EQ(yanit.size(), 25u);
  Yoklayici a, b;
  a.gonder(g.port(), "OMBD?");
  b.gonder(g.port(), "OMBD?");
  a.gonder(g.port(), "OMBD?");
  EXPECT_EQ(a.al(), yanit);
  EXPECT_EQ(b.al(), yanit);
  EXPECT_EQ(a.al(), yanit);
  cevaplar(b, g.port(), yanit);
  EXPECT_FALSE(a.bekleyen_var());
  EXPECT_FALSE(b.bekleyen_var());
  EXPECT_TRUE(satirlar().empty());
}

TEST_F(Kesif, SoruOlmayanCevapsizKalir) {
  auto& g = baslat("Ofis PC");
  const std::vector<std::string> yoklamalar{
      "OMBD?\n", "OMBD", "ombd?", "OMBD!", "", " OMBD?",
      "OMBD?" + std::string(59, 'x'),  // 64 bytes
      "OMBD?" + std::string(60, 'x'),  // 65 bytes, cut to 64 by the receive
      "OMBD?" + std::string(1000, '?'),
  };
  Yoklayici y;
  for (auto& v : yoklamalar) {
    // Answers come in order: the first one back must be the answer to the real probe after it.
    y.gonder(g.port(), v);
    cevaplar(y, g.port(), "OMBD!7180;Ofis PC;windows");
    EXPECT_FALSE(y.bekleyen_var()) << v.size();
  }
  EXPECT_TRUE(g.calisiyor());
  EXPECT_TRUE(satirlar().empty());
}

TEST_F(Kesif, AdCevaptaTemizlenmisOlarakGider) {
  struct Durum { std::string ad, alan; };
  const std::vector<Durum> tablo{
      {"Ofis;PC;", "OfisPC"},
      {tekrar("x", 100), tekrar("x", 64)},
      {tekrar("ş", 64), tekrar("ş", 64)},
  };
  Yoklayici y;
  for (auto& d : tablo) {
    auto& g = baslat(d.ad);
    cevaplar(y, g.port(), "OMBD!7180;" + d.alan + ";windows");
  }
}

TEST_F(Kesif, DurdurmakPortuHemenBirakir) {
  auto& eski = baslat("Eski Ad");
  auto port = eski.port();
  Yoklayici y;
  cevaplar(y, port, "OMBD!7180;Eski Ad;windows");

  eski.durdur();
  EXPECT_FALSE(eski.calisiyor());
  auto& yeni = baslat("Yeni Ad", port);  // the rename restart binds the same port at once
  ASSERT_TRUE(yeni.calisiyor());
  cevaplar(y, port, "OMBD!7180;Yeni Ad;windows");

  // Stopping from the executor's own thread, as a host task would, frees the port as well.
  std::promise<void> bitti;
  asio::post(io_, [&] {
    gorevler_.back().reset();
    bitti.set_value();
  });
  bitti.get_future().wait();
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  auto a = Yoklayici::adres(port);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
  EXPECT_TRUE(satirlar().empty());
}

TEST_F(Kesif, KullanilanPortBirSatirlaBiter) {
  auto& ilk = baslat("Ofis PC");
  auto& ikinci = baslat("Ofis PC", ilk.port());
  EXPECT_FALSE(ikinci.calisiyor());
  EXPECT_EQ(ikinci.port(), 0);
  EXPECT_EQ(satirlar(), std::vector<std::string>{"keşif yanıtlanamıyor: Address already in use"});
  ikinci.durdur();
  Yoklayici y;
  cevaplar(y, ilk.port(), "OMBD!7180;Ofis PC;windows");
}

// A probe from source port 0 cannot be answered (sending to port 0 fails). Such a datagram can only be
// made with a raw socket, so the test needs CAP_NET_RAW.
TEST_F(Kesif, GonderilemeyenCevapSorumluyuDurdurmaz) {
  int ham = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP);
  if (ham < 0) GTEST_SKIP() << "ham soket açılamadı (CAP_NET_RAW yok)";
  auto& g = baslat("Ofis PC");
  // UDP header (source port 0, destination, length 13, no checksum) and the probe.
  const std::array<std::uint8_t, 13> paket{0, 0, static_cast<std::uint8_t>(g.port() >> 8),
                                           static_cast<std::uint8_t>(g.port()), 0, 13, 0, 0, 'O', 'M', 'B', 'D', '?'};
  auto a = Yoklayici::adres(g.port());
  Yoklayici y;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(::sendto(ham, paket.data(), paket.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
              static_cast<ssize_t>(paket.size()));
    cevaplar(y, g.port(), "OMBD!7180;Ofis PC;windows");  // also shows the failed send was handled
  }
  ::close(ham);
  EXPECT_TRUE(g.calisiyor());
  // One line per datagram that could not be answered.
  EXPECT_EQ(satirlar(), std::vector<std::string>(2, "keşif yanıtlanamıyor: Invalid argument"));
}
