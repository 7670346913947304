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
#include <deque>
#include <string>

#include <fmt/format.h>

#include "ortak/geri_donus.hpp"
#include "ortak/utf8.hpp"
#include "sistem/soket_sahibi.hpp"

namespace app {

namespace {

ortak::Sonuc<std::optional<uid_t>> dinleyicinin_sahibi(const sockaddr_in& adres) {
  auto sorgu = sistem::SoketSahibiSorgusu::ac();
  if (!sorgu) return ortak::hata(sorgu.error());
  return sorgu->dinleyicinin_sahibi(adres);
}

// Connected within the time limit, or not at all.
ortak::Tanimlayici baglan(std::uint16_t port, std::chrono::milliseconds sure) {
  ortak::Tanimlayici fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.acik()) return ortak::Tanimlayici{};
  auto a = ortak::geri_donus_adresi(port);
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

bool IstekBirlestirici::acilir(std::string_view etiket, ortak::MonotonZaman simdi) {
  auto [o, yeni] = son_.try_emplace(std::string(etiket), simdi);
  bool yakin = !yeni && simdi - o->second < sure_;
  o->second = simdi;
  return !yakin;
}

ortak::Sonuc<bool> calisan_ornege_ilet(const std::vector<std::string>& argumanlar, const IletimAyari& ayar) {
  // The port is anyone's to listen on: the request goes only to a copy of this user's. Whose the
  // listener is, is asked before connecting, so that another user's program is not even connected to
  // (a copy takes an empty connection for a request of its settings window), and again once
  // connected, since the port may have changed hands in between. A connection's other end has no
  // owner until the listener accepts it; the listener itself always has one.
  auto adres = ortak::geri_donus_adresi(ayar.port);
  auto bizim_mi = [&]() -> ortak::Sonuc<bool> {
    auto sahip = ayar.sahibi ? ayar.sahibi(adres) : dinleyicinin_sahibi(adres);
    if (!sahip)
      return ortak::hata(fmt::format("127.0.0.1:{} portunu kimin tuttuğu öğrenilemedi", ayar.port),
                         sahip.error().mesaj);
    if (!*sahip) return false;  // nothing listens: no copy runs
    if (**sahip != ayar.kullanici)
      return ortak::hata(
          fmt::format("127.0.0.1:{} portunu başka bir kullanıcının ({}) programı tutuyor", ayar.port, **sahip));
    return true;
  };
  if (auto b = bizim_mi(); !b || !*b) return b;
  auto fd = baglan(ayar.port, TEK_ORNEK_BAGLANMA_SURESI);
  if (!fd.acik()) return false;
  if (auto b = bizim_mi(); !b || !*b) return b;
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
  ortak::Tanimlayici fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.acik()) return nullptr;
  int bir = 1;
  ::setsockopt(fd.fd(), SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
  auto a = ortak::geri_donus_adresi(ayar.port);
  socklen_t boy = sizeof a;
  // The largest backlog the system allows: connections that send nothing must not fill it.
  if (::bind(fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd.fd(), SOMAXCONN) != 0 ||
      ::getsockname(fd.fd(), reinterpret_cast<sockaddr*>(&a), &boy) != 0)
    return nullptr;
  std::unique_ptr<TekOrnekDinleyici> d(new TekOrnekDinleyici(std::move(fd), ntohs(a.sin_port)));
  if (!ayar.uyu) ayar.uyu = [](std::chrono::milliseconds s) { std::this_thread::sleep_for(s); };
  auto* ben = d.get();
  d->iplik_ = std::thread([ben, ac = std::move(ac), ayar = std::move(ayar)] { ben->dongu(ac, ayar); });
  return d;
}

TekOrnekDinleyici::~TekOrnekDinleyici() {
  duruyor_.store(true);
  ::shutdown(fd_.fd(), SHUT_RDWR);  // wakes the poll
  if (iplik_.joinable()) iplik_.join();
}

void TekOrnekDinleyici::dongu(const std::function<void(std::string_view)>& ac, const Ayar& ayar) {
  using Saat = std::chrono::steady_clock;
  struct Okunan {
    ortak::Tanimlayici fd;
    Saat::time_point son;
  };
  std::deque<Okunan> okunanlar;  // oldest first, so the first one's time is up first
  IstekBirlestirici birlestirici(ayar.birlestirme);
  auto istek = [&](std::string_view alinan) {
    auto etiket = istenen_pencere(alinan);
    if (birlestirici.acilir(etiket, ayar.saat->monoton())) ac(etiket);
  };

  std::vector<pollfd> izlenen;
  while (!duruyor_.load()) {
    izlenen.assign(1, pollfd{fd_.fd(), POLLIN, 0});
    for (auto& o : okunanlar) izlenen.push_back({o.fd.fd(), POLLIN, 0});
    int bekleme = -1;
    if (!okunanlar.empty()) {
      auto kalan = std::chrono::ceil<std::chrono::milliseconds>(okunanlar.front().son - Saat::now()).count();
      bekleme = static_cast<int>(std::clamp<long long>(kalan, 0, 60'000));
    }
    if (::poll(izlenen.data(), izlenen.size(), bekleme) < 0 && errno != EINTR) {
      ayar.uyu(TEK_ORNEK_KABUL_ARASI);
      continue;
    }
    if (duruyor_.load()) break;

    // One receive for each connection that has something (or has closed); nothing for those whose
    // time is up.
    auto simdi = Saat::now();
    std::deque<Okunan> kalanlar;
    for (std::size_t i = 0; i < okunanlar.size(); ++i) {
      auto& o = okunanlar[i];
      if (izlenen[i + 1].revents != 0) {
        std::array<char, TEK_ORNEK_EN_COK> tampon{};
        ssize_t n;
        do {
          n = ::recv(o.fd.fd(), tampon.data(), tampon.size(), MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno == EAGAIN) {
          kalanlar.push_back(std::move(o));
          continue;
        }
        istek(std::string_view(tampon.data(), n > 0 ? static_cast<std::size_t>(n) : 0));
      } else if (simdi >= o.son) {
        istek({});
      } else {
        kalanlar.push_back(std::move(o));
      }
    }
    okunanlar = std::move(kalanlar);

    if ((izlenen[0].revents & POLLIN) == 0) continue;
    for (;;) {
      ortak::Tanimlayici baglanti(::accept4(fd_.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!baglanti.acik()) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK && !duruyor_.load()) ayar.uyu(TEK_ORNEK_KABUL_ARASI);
        break;
      }
      if (okunanlar.size() == TEK_ORNEK_BAGLANTI_SINIRI) okunanlar.pop_front();  // dropped: opens nothing
      okunanlar.push_back({std::move(baglanti), Saat::now() + ayar.okuma_suresi});
    }
  }
}

}  // namespace app
