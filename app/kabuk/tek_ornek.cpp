#include "app/kabuk/tek_ornek.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "ortak/utf8.hpp"

namespace app {

namespace {

sockaddr_in geri_donus(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// Connected within the time limit, or not at all.
ortak::Tanimlayici baglan(std::uint16_t port, std::chrono::milliseconds sure) {
  ortak::Tanimlayici fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.acik()) return ortak::Tanimlayici{};
  auto a = geri_donus(port);
  if (::connect(fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (errno != EINPROGRESS) return ortak::Tanimlayici{};
    pollfd p{fd.fd(), POLLOUT, 0};
    int r;
    do {
      r = ::poll(&p, 1, static_cast<int>(sure.count()));
    } while (r < 0 && errno == EINTR);
    int hata = 0;
    socklen_t boy = sizeof hata;
    if (r <= 0 || ::getsockopt(fd.fd(), SOL_SOCKET, SO_ERROR, &hata, &boy) != 0 || hata != 0) return ortak::Tanimlayici{};
  }
  int bayrak = ::fcntl(fd.fd(), F_GETFL);
  if (bayrak >= 0) ::fcntl(fd.fd(), F_SETFL, bayrak & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::string_view iletilecek_istek(const std::vector<std::string>& argumanlar) {
  return std::find(argumanlar.begin(), argumanlar.end(), "--cihaz-ekle") != argumanlar.end() ? "cihaz-ekle" : "ayarlar";
}

std::string_view istenen_pencere(std::string_view alinan) {
  auto metin = ortak::utf8_kayipli(alinan);
  return ortak::bosluk_kirp(metin) == "cihaz-ekle" ? "cihaz-ekle" : "ayarlar";
}

bool calisan_ornege_ilet(const std::vector<std::string>& argumanlar, std::uint16_t port) {
  auto fd = baglan(port, TEK_ORNEK_BAGLANMA_SURESI);
  if (!fd.acik()) return false;
  std::string istek = std::string(iletilecek_istek(argumanlar)) + "\n";
  for (std::size_t yazilan = 0; yazilan < istek.size();) {
    auto n = ::send(fd.fd(), istek.data() + yazilan, istek.size() - yazilan, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the running copy decides what a partial request means
    yazilan += static_cast<std::size_t>(n);
  }
  return true;
}

std::unique_ptr<TekOrnekDinleyici> TekOrnekDinleyici::baslat(std::function<void(std::string_view)> ac, Ayar ayar) {
  ortak::Tanimlayici fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.acik()) return nullptr;
  int bir = 1;
  ::setsockopt(fd.fd(), SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
  auto a = geri_donus(ayar.port);
  socklen_t boy = sizeof a;
  if (::bind(fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd.fd(), 16) != 0 ||
      ::getsockname(fd.fd(), reinterpret_cast<sockaddr*>(&a), &boy) != 0)
    return nullptr;
  std::unique_ptr<TekOrnekDinleyici> d(new TekOrnekDinleyici(std::move(fd), ntohs(a.sin_port)));
  if (!ayar.uyu) ayar.uyu = [](std::chrono::milliseconds s) { std::this_thread::sleep_for(s); };
  auto* ben = d.get();
  d->iplik_ = std::thread([ben, ac = std::move(ac), ayar = std::move(ayar)] {
    while (!ben->duruyor_.load()) {
      if (!bir_istek(ben->fd_.fd(), ayar.okuma_suresi, ac) && !ben->duruyor_.load()) ayar.uyu(TEK_ORNEK_KABUL_ARASI);
    }
  });
  return d;
}

TekOrnekDinleyici::~TekOrnekDinleyici() {
  duruyor_.store(true);
  ::shutdown(fd_.fd(), SHUT_RDWR);  // wakes the blocked accept
  if (iplik_.joinable()) iplik_.join();
}

bool TekOrnekDinleyici::bir_istek(int dinleyici, std::chrono::milliseconds okuma_suresi,
                                  const std::function<void(std::string_view)>& ac) {
  ortak::Tanimlayici baglanti(::accept4(dinleyici, nullptr, nullptr, SOCK_CLOEXEC));
  if (!baglanti.acik()) return false;
  timeval sure{static_cast<time_t>(okuma_suresi.count() / 1000),
               static_cast<suseconds_t>(okuma_suresi.count() % 1000 * 1000)};
  ::setsockopt(baglanti.fd(), SOL_SOCKET, SO_RCVTIMEO, &sure, sizeof sure);
  std::array<char, TEK_ORNEK_EN_COK> tampon{};
  ssize_t n;
  do {
    n = ::recv(baglanti.fd(), tampon.data(), tampon.size(), 0);
  } while (n < 0 && errno == EINTR);
  ac(istenen_pencere(std::string_view(tampon.data(), n > 0 ? static_cast<std::size_t>(n) : 0)));
  return true;
}

}  // namespace app
