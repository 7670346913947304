// The bridge's listening sockets, one on each page host, and the thread that accepts their
// connections and hands them to the HTTP server: one server, so that its connection records and
// limits count the connections of every address.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <expected>

#include <fmt/format.h>

#include "masaustu/kopru_ic.hpp"

namespace masaustu {

using namespace kopru_ici;

namespace {

// How many second hosts are drawn before the bridge gives up. Nobody can foresee a draw, so a drawn
// address is taken only by chance; one taken at every draw is someone answering each of the
// bridge's binds as it comes.
constexpr int EV_DENEMESI = 64;

// ev:port, listening; the error number when it cannot be had. SO_REUSEADDR, so that a port given
// is had again at once after a restart while the last run's connections wait out TIME_WAIT, lets
// another socket bind the address only while this one is not yet listening, and then the first of
// the two to listen keeps it. Never SO_REUSEPORT: with it, another socket of the same user could
// listen beside this one and be given its connections.
std::expected<ortak::Tanimlayici, int> dinleme_soketi(std::string_view ev, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, std::string(ev).c_str(), &a.sin_addr) != 1) return std::unexpected(EINVAL);
  ortak::Tanimlayici s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s.acik()) return std::unexpected(errno);
  int bir = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s.fd(), SOMAXCONN) != 0)
    return std::unexpected(errno);
  return s;
}

std::uint16_t yerel_port(int soket) {
  sockaddr_in a{};
  socklen_t boy = sizeof a;
  ::getsockname(soket, reinterpret_cast<sockaddr*>(&a), &boy);
  return ntohs(a.sin_port);
}

// Accept errors that leave the connection in the queue until descriptors or memory are freed.
bool kaynak_yok(int e) { return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM; }

}  // namespace

namespace kopru_ici {

std::optional<std::string> ayri_ev(std::uint32_t r) {
  r &= 0xff'ffff;
  if (r <= 2 || r == 0xff'ffff) return std::nullopt;
  return fmt::format("127.{}.{}.{}", r >> 16, (r >> 8) & 0xff, r & 0xff);
}

ortak::Sonuc<Dinleyiciler> dinleyicileri_ac(std::uint16_t port, const EvCekici& cek) {
  Dinleyiciler d{{}, port, {std::string(ANA_EV), {}}};
  auto ana = dinleme_soketi(ANA_EV, port);
  if (!ana) return ortak::hata(fmt::format("{}:{}: {}", ANA_EV, port, ortak::sistem_hatasi(ana.error())));
  if (!d.port) d.port = yerel_port(ana->fd());
  d.soketler.push_back(std::move(*ana));
  std::string son_hata = "adres çekilmedi";
  for (int deneme = 0; deneme < EV_DENEMESI; ++deneme) {
    auto ev = ayri_ev(cek ? cek() : randombytes_random());
    if (!ev) continue;
    auto s = dinleme_soketi(*ev, d.port);
    if (s) {
      d.soketler.push_back(std::move(*s));
      d.evler[1] = std::move(*ev);
      return d;
    }
    son_hata = fmt::format("{}:{}: {}", *ev, d.port, ortak::sistem_hatasi(s.error()));
    if (s.error() != EADDRINUSE && s.error() != EADDRNOTAVAIL) return ortak::hata(son_hata);
  }
  return ortak::hata(fmt::format("{} adres denendi, sonuncusu: {}", EV_DENEMESI, son_hata));
}

}  // namespace kopru_ici

void WebKoprusu::Ic::kabul_dongusu() {
  std::vector<pollfd> p(dinleyiciler.size() + 1);
  p[0] = {kabul_uyandirma.fd(), POLLIN, 0};
  for (;;) {
    bool dolu;
    {
      std::lock_guard k(baglanti_kilidi);
      if (kabul_bitti) return;
      dolu = verilen_baglanti >= baglanti_siniri;
    }
    // At the limit the listeners are not looked at (a negative descriptor is skipped).
    for (std::size_t i = 0; i < dinleyiciler.size(); ++i) p[i + 1] = {dolu ? -1 : dinleyiciler[i].fd(), POLLIN, 0};
    if (::poll(p.data(), p.size(), -1) < 0) continue;
    if (p[0].revents & POLLIN) {
      eventfd_t n;
      ::eventfd_read(p[0].fd, &n);
    }
    for (std::size_t i = 1; i < p.size(); ++i)
      if (p[i].revents & POLLIN) kabul_et(p[i].fd);
  }
}

void WebKoprusu::Ic::kabul_et(int dinleyici) {
  for (;;) {
    {
      std::lock_guard k(baglanti_kilidi);
      // Only this thread adds: a place seen free stays free until it takes it.
      if (kabul_bitti || verilen_baglanti >= baglanti_siniri) return;
    }
    sockaddr_storage a{};
    socklen_t boy = sizeof a;
    int c = ::accept4(dinleyici, reinterpret_cast<sockaddr*>(&a), &boy, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) {
      // Out of descriptors the listener stays readable: a pause instead of spinning.
      if (kaynak_yok(errno)) {
        pollfd u{kabul_uyandirma.fd(), POLLIN, 0};
        ::poll(&u, 1, 100);
      }
      return;
    }
    {
      std::lock_guard k(baglanti_kilidi);
      ++verilen_baglanti;
    }
    // The library closes the socket when it cannot take it, and reports every connection it
    // started serving as closed.
    if (MHD_add_connection(sunucu, c, reinterpret_cast<sockaddr*>(&a), boy) != MHD_YES) {
      std::lock_guard k(baglanti_kilidi);
      --verilen_baglanti;
    }
  }
}

void WebKoprusu::Ic::baglanti_kapandi() {
  if (verilen_baglanti-- >= baglanti_siniri) ::eventfd_write(kabul_uyandirma.fd(), 1);
}

void WebKoprusu::Ic::kabulu_bitir() {
  {
    std::lock_guard k(baglanti_kilidi);
    kabul_bitti = true;
  }
  if (kabul_uyandirma.acik()) ::eventfd_write(kabul_uyandirma.fd(), 1);
  if (kabulcu.joinable()) kabulcu.join();
}

}  // namespace masaustu
