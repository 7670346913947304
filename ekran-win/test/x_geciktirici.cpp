#include "ekran-win/test/x_geciktirici.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include <fmt/format.h>

namespace ekranwin::test {

namespace {

using Saat = std::chrono::steady_clock;

// The abstract socket of display `no`, the first place a client on Linux looks for it.
sockaddr_un adres(int no, socklen_t& boy) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const auto ad = fmt::format("/tmp/.X11-unix/X{}", no);
  std::memcpy(a.sun_path + 1, ad.data(), ad.size());
  boy = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + ad.size());
  return a;
}

int sunucuya_baglan(int no) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  socklen_t boy;
  auto a = adres(no, boy);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), boy) != 0) {
    ::close(s);
    return -1;
  }
  ::fcntl(s, F_SETFL, O_NONBLOCK);
  return s;
}

constexpr std::uint8_t GET_PROPERTY = 20;

// One client's connection and the relay's own connection to the server for it.
struct Cift {
  int istemci = -1, sunucu = -1;
  std::string istemciden;           // not yet written to the server
  std::size_t istek_cozulen = 0;    // of `istemciden`, the whole requests: only they are passed on
  bool istek_kuruldu = false;       // the client's connection setup has been split off
  std::uint16_t sira = 0;           // the number of the client's last request
  std::set<std::uint16_t> alanlar;  // requests that take a property's value away, not yet answered
  std::string sunucudan;    // not yet written to the client
  std::size_t cozulen = 0;  // of `sunucudan`, the bytes split into whole messages
  std::size_t serbest = 0;  // of those, the bytes the client may have now
  bool kuruldu = false;     // the server's answer to the connection setup has been split off
  std::optional<Saat::time_point> tutulan;  // since when a reply waits for what follows it

  // Numbers the client's requests and notes each GetProperty that deletes: the setup (12 bytes and
  // the padded authorization name and data), then each request by its length in 4-byte units (0:
  // a 32-bit length follows, BIG-REQUESTS).
  void istekleri_coz() {
    for (;;) {
      const std::size_t kalan = istemciden.size() - istek_cozulen;
      const auto* b = reinterpret_cast<const std::uint8_t*>(istemciden.data()) + istek_cozulen;
      std::size_t boy;
      if (!istek_kuruldu) {
        if (kalan < 12) return;
        std::uint16_t ad, veri;
        std::memcpy(&ad, b + 6, 2);
        std::memcpy(&veri, b + 8, 2);
        boy = 12 + (std::size_t{ad} + 3) / 4 * 4 + (std::size_t{veri} + 3) / 4 * 4;
      } else {
        if (kalan < 4) return;
        std::uint16_t n;
        std::memcpy(&n, b + 2, 2);
        boy = std::size_t{n} * 4;
        if (n == 0) {
          if (kalan < 8) return;
          std::uint32_t uzun;
          std::memcpy(&uzun, b + 4, 4);
          boy = std::size_t{uzun} * 4;
        }
      }
      if (kalan < boy) return;
      if (istek_kuruldu) {
        ++sira;
        if (b[0] == GET_PROPERTY && b[1] != 0) alanlar.insert(sira);
      }
      istek_kuruldu = true;
      istek_cozulen += boy;
    }
  }

  // Splits what came from the server into messages: the setup answer (8 bytes and its length in
  // 4-byte units), then 32 bytes each, a reply (1) or generic event (35) with its length more.
  void coz(Saat::time_point simdi) {
    for (;;) {
      const std::size_t kalan = sunucudan.size() - cozulen;
      const auto* b = reinterpret_cast<const std::uint8_t*>(sunucudan.data()) + cozulen;
      std::size_t boy = 0;
      std::uint8_t tur = 0;
      if (!kuruldu) {
        if (kalan < 8) return;
        std::uint16_t n;
        std::memcpy(&n, b + 6, 2);
        boy = 8 + std::size_t{n} * 4;
      } else {
        if (kalan < 32) return;
        tur = b[0] & 0x7F;
        boy = 32;
        if (tur == 1 || tur == 35) {
          std::uint32_t n;
          std::memcpy(&n, b + 4, 4);
          boy += std::size_t{n} * 4;
        }
      }
      if (kalan < boy) return;
      cozulen += boy;
      if (!kuruldu) {
        kuruldu = true;
        serbest = cozulen;
      } else if (tur == 1) {
        std::uint16_t no;
        std::memcpy(&no, b + 2, 2);
        if (alanlar.erase(no) != 0 && !tutulan) tutulan = simdi;
        if (!tutulan) serbest = cozulen;
      } else {
        if (tur == 0) {
          std::uint16_t no;
          std::memcpy(&no, b + 2, 2);
          alanlar.erase(no);
        }
        serbest = cozulen;
        tutulan.reset();
      }
    }
  }

  void kapat() {
    if (istemci >= 0) ::close(istemci);
    if (sunucu >= 0) ::close(sunucu);
    istemci = sunucu = -1;
  }
};

// Reads what waits on `fd` onto `hedef`; false when the other side has gone.
bool oku(int fd, std::string& hedef) {
  char tampon[64 * 1024];
  for (;;) {
    const auto n = ::recv(fd, tampon, sizeof tampon, 0);
    if (n > 0) {
      hedef.append(tampon, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Writes as much of the first `boy` bytes of `kaynak` as `fd` takes and drops them; false when the
// other side has gone.
bool yaz(int fd, std::string& kaynak, std::size_t boy, std::size_t& yazilan) {
  yazilan = 0;
  while (yazilan < boy) {
    const auto n = ::send(fd, kaynak.data() + yazilan, boy - yazilan, MSG_NOSIGNAL);
    if (n > 0) {
      yazilan += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
  kaynak.erase(0, yazilan);
  return true;
}

}  // namespace

ortak::Sonuc<std::unique_ptr<XGeciktirici>> XGeciktirici::baslat(const std::string& gorunum,
                                                                std::chrono::milliseconds bekleme) {
  auto g = std::unique_ptr<XGeciktirici>(new XGeciktirici);
  g->hedef_ = gorunum;
  g->bekleme_ = bekleme;
  // Far above the numbers the test servers take; the lock file keeps X servers off it.
  std::random_device rastgele;
  std::uniform_int_distribution<int> numara(50000, 59999);
  for (int deneme = 0; deneme < 20 && g->dinleyen_ < 0; ++deneme) {
    const int no = numara(rastgele);
    const auto kilit = fmt::format("/tmp/.X{}-lock", no);
    const int k = ::open(kilit.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (k < 0) continue;
    const auto pid = fmt::format("{:10}\n", ::getpid());
    [[maybe_unused]] auto n = ::write(k, pid.data(), pid.size());
    ::close(k);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    socklen_t boy;
    auto a = adres(no, boy);
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), boy) == 0 && ::listen(s, 16) == 0) {
      g->dinleyen_ = s;
      g->gorunum_ = fmt::format(":{}", no);
      g->kilit_dosyasi_ = kilit;
      break;
    }
    if (s >= 0) ::close(s);
    ::unlink(kilit.c_str());
  }
  if (g->dinleyen_ < 0) return ortak::hata("geciktiricinin ekranı açılamadı");
  g->dur_ = ::eventfd(0, EFD_CLOEXEC);
  g->uyandir_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  g->is_ = std::thread([p = g.get()] { p->dongu(); });
  return g;
}

XGeciktirici::~XGeciktirici() {
  if (is_.joinable()) {
    std::uint64_t bir = 1;
    [[maybe_unused]] auto n = ::write(dur_, &bir, sizeof bir);
    is_.join();
  }
  if (dur_ >= 0) ::close(dur_);
  if (uyandir_ >= 0) ::close(uyandir_);
  if (dinleyen_ >= 0) ::close(dinleyen_);
  if (!kilit_dosyasi_.empty()) ::unlink(kilit_dosyasi_.c_str());
}

void XGeciktirici::bekleme_ayarla(std::chrono::milliseconds bekleme) {
  bekleme_ = bekleme;
  std::uint64_t bir = 1;
  [[maybe_unused]] auto n = ::write(uyandir_, &bir, sizeof bir);
}

void XGeciktirici::dongu() {
  const auto iki_nokta = hedef_.rfind(':');
  const int hedef_no = iki_nokta == std::string::npos ? -1 : std::atoi(hedef_.c_str() + iki_nokta + 1);
  std::vector<Cift> ciftler;
  for (;;) {
    const auto simdi = Saat::now();
    const auto bekleme = bekleme_.load();
    int bekle = -1;
    std::vector<pollfd> p{{dur_, POLLIN, 0}, {dinleyen_, POLLIN, 0}, {uyandir_, POLLIN, 0}};
    for (auto& c : ciftler) {
      p.push_back({c.istemci, static_cast<short>(POLLIN | (c.serbest > 0 ? POLLOUT : 0)), 0});
      p.push_back({c.sunucu, static_cast<short>(POLLIN | (c.istek_cozulen > 0 ? POLLOUT : 0)), 0});
      if (c.tutulan) {
        const auto kalan = std::chrono::ceil<std::chrono::milliseconds>(*c.tutulan + bekleme - simdi).count();
        const int ms = static_cast<int>(std::max<long long>(0, kalan));
        bekle = bekle < 0 ? ms : std::min(bekle, ms);
      }
    }
    ::poll(p.data(), p.size(), bekle);
    if (p[0].revents) break;
    if (p[2].revents) {
      std::uint64_t n;
      [[maybe_unused]] auto r = ::read(uyandir_, &n, sizeof n);
    }
    if (p[1].revents & POLLIN) {
      const int istemci = ::accept4(dinleyen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (istemci >= 0) {
        const int sunucu = sunucuya_baglan(hedef_no);
        if (sunucu < 0) {
          ::close(istemci);
        } else {
          ciftler.push_back({});
          ciftler.back().istemci = istemci;
          ciftler.back().sunucu = sunucu;
        }
      }
    }
    const auto an = Saat::now();
    for (std::size_t i = 0; i < ciftler.size() && 3 + 2 * i < p.size(); ++i) {
      auto& c = ciftler[i];
      const auto& pi = p[3 + 2 * i];
      const auto& ps = p[4 + 2 * i];
      bool acik = true;
      if (pi.revents & (POLLIN | POLLHUP | POLLERR)) {
        acik = oku(c.istemci, c.istemciden);
        c.istekleri_coz();
      }
      if (acik && (ps.revents & (POLLIN | POLLHUP | POLLERR))) {
        acik = oku(c.sunucu, c.sunucudan);
        c.coz(an);
      }
      if (c.tutulan && an >= *c.tutulan + bekleme) {
        c.serbest = c.cozulen;
        c.tutulan.reset();
      }
      std::size_t yazilan = 0;
      if (acik && c.istek_cozulen > 0) {
        acik = yaz(c.sunucu, c.istemciden, c.istek_cozulen, yazilan);
        c.istek_cozulen -= yazilan;
      }
      if (acik && c.serbest > 0) {
        acik = yaz(c.istemci, c.sunucudan, c.serbest, yazilan);
        c.serbest -= yazilan;
        c.cozulen -= yazilan;
      }
      if (!acik) c.kapat();
    }
    std::erase_if(ciftler, [](const Cift& c) { return c.istemci < 0; });
  }
  for (auto& c : ciftler) c.kapat();
}

}  // namespace ekranwin::test
