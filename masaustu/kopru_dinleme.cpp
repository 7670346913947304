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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// How many connections of one listener are taken before the others are looked at: a flood on one
// address does not keep the other's pages waiting.
constexpr int KABUL_TURU = 64;
// How often, while every place is held, the accepting thread looks whether the server dropped a
// connection it was handed and has not started.
constexpr int TESLIM_YOKLAMASI_MS = 100;

// A connection that is not the user's: closed at once with a reset, so that the flood leaves no
// connection of ours waiting out TIME_WAIT.
void reddet(int soket) {
  linger hemen{1, 0};
  ::setsockopt(soket, SOL_SOCKET, SO_LINGER, &hemen, sizeof hemen);
  ::close(soket);
}

// The connection handed over on `soket` is no longer waiting to start. The last one handed with
// that number: an earlier one under the same number was dropped, its socket closed before the
// number came back.
void teslimden_cikar(std::vector<WebKoprusu::Ic::Teslim>& teslimler, int soket) {
  auto it = std::find_if(teslimler.rbegin(), teslimler.rend(), [&](auto& t) { return t.soket == soket; });
  if (it != teslimler.rend()) teslimler.erase(std::next(it).base());
}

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

void WebKoprusu::Ic::sahip_sorgusunu_ac() {
  kullanici = ::geteuid();
  auto sorgu = sistem::SoketSahibiSorgusu::ac();
  std::string neden;
  if (!sorgu) {
    neden = sorgu.error().mesaj;
  } else {
    // The kernel may have the diagnostics but not for TCP: it must know the bridge's own listener.
    sockaddr_in a{};
    socklen_t boy = sizeof a;
    ::getsockname(dinleyiciler.front().fd(), reinterpret_cast<sockaddr*>(&a), &boy);
    auto sahip = sorgu->dinleyicinin_sahibi(a);
    if (!sahip)
      neden = sahip.error().mesaj;
    else if (*sahip != std::optional<uid_t>(kullanici))
      neden = "köprünün kendi soketi tanınmadı";
  }
  if (neden.empty()) {
    sahip_sorgusu = std::move(*sorgu);
    return;
  }
  std::fprintf(stderr,
               "köprü: bağlantıların sahibi sorulamıyor (%s); her yerel kullanıcının bağlantısı kabul ediliyor\n",
               neden.c_str());
  std::fflush(stderr);
}

void WebKoprusu::Ic::kabul_dongusu() {
  std::vector<pollfd> p(dinleyiciler.size() + 1);
  p[0] = {kabul_uyandirma.fd(), POLLIN, 0};
  for (;;) {
    bool dolu, yoklanacak;
    {
      std::lock_guard k(baglanti_kilidi);
      if (kabul_bitti) return;
      dolu = yerler_dolu();
      yoklanacak = dolu && !teslim_edilenler.empty();
    }
    // At the limit the listeners are not looked at (a negative descriptor is skipped). A connection
    // handed over may still be dropped by the server without a notice: looked at again after a
    // while, as nothing else would wake this thread.
    for (std::size_t i = 0; i < dinleyiciler.size(); ++i) p[i + 1] = {dolu ? -1 : dinleyiciler[i].fd(), POLLIN, 0};
    if (::poll(p.data(), p.size(), yoklanacak ? TESLIM_YOKLAMASI_MS : -1) < 0) continue;
    if (p[0].revents & POLLIN) {
      eventfd_t n;
      ::eventfd_read(p[0].fd, &n);
    }
    for (std::size_t i = 1; i < p.size(); ++i)
      if (p[i].revents & POLLIN) kabul_et(p[i].fd);
  }
}

void WebKoprusu::Ic::kabul_et(int dinleyici) {
  for (int n = 0; n < KABUL_TURU; ++n) {
    {
      std::lock_guard k(baglanti_kilidi);
      // Only this thread adds: a place seen free stays free until it takes it.
      if (kabul_bitti || yerler_dolu()) return;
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
    // Another user's connection, or one whose other end no process holds (a peer that has
    // already closed: a connect-and-close flood is nobody's), never reaches the server.
    if (sahip_sorgusu && !sahip_sorgusu->karsi_uc_kullanicinin(c, kullanici)) {
      reddet(c);
      continue;
    }
    struct stat st{};
    ::fstat(c, &st);
    {
      std::lock_guard k(baglanti_kilidi);
      teslim_edilenler.push_back({c, st.st_dev, st.st_ino});
    }
    // The library closes the socket when it cannot take it; one it takes it starts later, on its
    // own thread, or drops without a notice.
    if (MHD_add_connection(sunucu, c, reinterpret_cast<sockaddr*>(&a), boy) != MHD_YES) {
      std::lock_guard k(baglanti_kilidi);
      teslimden_cikar(teslim_edilenler, c);
    }
  }
}

bool WebKoprusu::Ic::yerler_dolu() {
  if (baslayan_baglanti + teslim_edilenler.size() < baglanti_siniri) return false;
  // One dropped before it started: its descriptor is closed, or is another file's by now.
  std::erase_if(teslim_edilenler, [](const Teslim& t) {
    struct stat st{};
    return ::fstat(t.soket, &st) != 0 || st.st_dev != t.aygit || st.st_ino != t.inode;
  });
  return baslayan_baglanti + teslim_edilenler.size() >= baglanti_siniri;
}

void WebKoprusu::Ic::baglanti_basladi(int soket) {
  ++baslayan_baglanti;
  teslimden_cikar(teslim_edilenler, soket);
}

void WebKoprusu::Ic::baglanti_kapandi() {
  bool dolu = baslayan_baglanti + teslim_edilenler.size() >= baglanti_siniri;
  --baslayan_baglanti;
  if (dolu) ::eventfd_write(kabul_uyandirma.fd(), 1);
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
