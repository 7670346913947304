#include "app/kabuk/tek_ornek.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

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
  std::optional<std::string> bekle() {
    std::unique_lock k(kilit_);
    if (!cv_.wait_for(k, 5s, [&] { return !gelen_.empty(); })) return std::nullopt;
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
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

TEST(TekOrnek, IkinciBaslangicIstediginiIletir) {
  Istekler istekler;
  auto d = TekOrnekDinleyici::baslat(istekler.ac(), {.port = 0});
  ASSERT_TRUE(d);
  EXPECT_TRUE(calisan_ornege_ilet({"program", "--ayarlar", "--cihaz-ekle"}, d->port()));
  EXPECT_EQ(istekler.bekle(), "cihaz-ekle");
  EXPECT_TRUE(calisan_ornege_ilet({"program"}, d->port()));
  EXPECT_EQ(istekler.bekle(), "ayarlar");

  // The port is taken: a second listener is not made, and nothing answers once the first is gone.
  EXPECT_FALSE(TekOrnekDinleyici::baslat(istekler.ac(), {.port = d->port()}));
  auto port = d->port();
  d.reset();
  EXPECT_FALSE(calisan_ornege_ilet({"program"}, port));
}

// What the listener makes of connections that do not send one whole word.
TEST(TekOrnek, DinleyiciTekOkumaYapar) {
  Istekler istekler;
  auto d = TekOrnekDinleyici::baslat(istekler.ac(), {.port = 0, .okuma_suresi = 50ms});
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

// The death test's child: a listener whose accept fails (no descriptor left). It ends itself at the
// third rest; a loop that spun instead would never rest. The limit falls before the listener exists:
// a waiting accept already holds its descriptor, so lowering it later would race the thread.
[[noreturn]] void kabul_hatasi_cocugu() {
  ::alarm(10);
  int dinlenen = 0;
  TekOrnekDinleyici::Ayar ayar;
  ayar.port = 0;
  ayar.uyu = [&](std::chrono::milliseconds s) {
    if (s != TEK_ORNEK_KABUL_ARASI) _exit(4);
    if (++dinlenen == 3) _exit(0);
  };
  int bos = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (bos < 0) _exit(6);
  ::close(bos);
  rlimit s{static_cast<rlim_t>(bos) + 1, static_cast<rlim_t>(bos) + 1};  // room for the listening socket alone
  if (::setrlimit(RLIMIT_NOFILE, &s) != 0) _exit(7);
  auto d = TekOrnekDinleyici::baslat([](std::string_view) { _exit(3); }, ayar);
  if (!d) _exit(5);
  for (;;) ::pause();
}

// A failing accept makes the loop rest before it tries again, instead of spinning.
TEST(TekOrnekDeathTest, KabulHatasindaBekler) { EXPECT_EXIT(kabul_hatasi_cocugu(), ::testing::ExitedWithCode(0), ""); }

}  // namespace
}  // namespace app
