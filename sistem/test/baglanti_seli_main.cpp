// Another local program's connections, for tests that check what a listener does with them; run
// as another user through setpriv, or as the test's own:
//   baglanti-seli baglan-kapat HOST PORT   connect and close, as fast as it can
//   baglanti-seli bir-bayt HOST PORT       connect, write one byte, close
//   baglanti-seli damla HOST PORT N        N connections, each writing one byte of a header line
//                                          a second, each connected again when shut
//   baglanti-seli dinle HOST PORT          listen there and hold what connects, reading nothing
//   baglanti-seli tek-portlar HOST...      listen on every odd port of the local port range (those
//                                          the system gives a bind first), at the hosts by turns
//                                          (one host: all of them there); a port taken already is
//                                          passed over
//   baglanti-seli istek HOST PORT ISTEK    one connection that writes ISTEK and prints the first
//                                          line of the answer, or "kapandi" when it ends with none
// It prints "hazir" once it has begun (has connected once, or listens), and runs until it is
// ended; it ends with its parent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

sockaddr_in adres;

void hazir() {
  std::puts("hazir");
  std::fflush(stdout);
}

int baglan(bool bloklamadan) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (bloklamadan ? SOCK_NONBLOCK : 0), 0);
  if (s < 0) return -1;
  if (::connect(s, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0 && errno != EINPROGRESS) {
    ::close(s);
    return -1;
  }
  return s;
}

[[noreturn]] void baglan_kapat(bool bayt) {
  bool ilk = true;
  for (;;) {
    int s = baglan(false);
    if (s >= 0) {
      if (bayt) ::send(s, "G", 1, MSG_NOSIGNAL);
      ::close(s);
    } else {
      ::usleep(1000);  // refused, or out of ports: a breath
    }
    if (ilk) hazir();
    ilk = false;
  }
}

[[noreturn]] void damla(int n) {
  using Saat = std::chrono::steady_clock;
  std::vector<int> baglantilar(static_cast<std::size_t>(n), -1);
  std::vector<Saat::time_point> sonraki(baglantilar.size(), Saat::now());
  bool ilk = true;
  for (;;) {
    auto simdi = Saat::now();
    for (std::size_t i = 0; i < baglantilar.size(); ++i) {
      auto& s = baglantilar[i];
      if (s >= 0) {
        // Shut by the listener: connected again.
        pollfd p{s, POLLIN | POLLRDHUP, 0};
        char c;
        if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLRDHUP) || ::recv(s, &c, 1, MSG_DONTWAIT) == 0)) {
          ::close(s);
          s = -1;
        }
      }
      if (s < 0) {
        s = baglan(true);
        sonraki[i] = simdi;
        continue;
      }
      if (simdi < sonraki[i]) continue;
      // A header line that never ends.
      if (::send(s, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN && errno != ENOTCONN) {
        ::close(s);
        s = -1;
      }
      sonraki[i] = simdi + std::chrono::seconds(1);
    }
    if (ilk) hazir();
    ilk = false;
    ::usleep(10'000);
  }
}

[[noreturn]] void dinle() {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int bir = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0 || ::listen(s, SOMAXCONN) != 0) {
    std::perror("dinle");
    std::exit(1);
  }
  hazir();
  std::vector<int> tutulan;
  for (;;) {
    int c = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0) tutulan.push_back(c);
  }
}

[[noreturn]] void tek_portlar(const std::vector<sockaddr_in>& evler) {
  int ilk = 32768, son = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ilk >> son;
  std::size_t sira = 0, tutulan = 0;
  for (int port = ilk | 1; port <= son; port += 2) {
    auto a = evler[sira++ % evler.size()];
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
      std::perror("tek-portlar");
      std::exit(1);
    }
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s, 1) == 0) {
      ++tutulan;
    } else {
      ::close(s);
    }
  }
  std::fprintf(stderr, "tek-portlar: %zu port tutuluyor\n", tutulan);
  hazir();
  for (;;) ::pause();
}

[[noreturn]] void istek(std::string_view metin) {
  int s = baglan(false);
  if (s < 0) {
    std::perror("istek");
    std::exit(1);
  }
  while (!metin.empty()) {
    auto n = ::send(s, metin.data(), metin.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    metin.remove_prefix(static_cast<std::size_t>(n));
  }
  hazir();
  std::string satir;
  char c;
  while (::recv(s, &c, 1, 0) == 1 && c != '\n') satir += c;
  if (!satir.empty() && satir.back() == '\r') satir.pop_back();
  std::puts(satir.empty() ? "kapandi" : satir.c_str());
  std::fflush(stdout);
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 1;
  // A thousand trickling connections and more need the descriptors.
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
  if (argc >= 3 && std::string(argv[1]) == "tek-portlar") {
    std::vector<sockaddr_in> evler;
    for (int i = 2; i < argc; ++i) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      if (::inet_pton(AF_INET, argv[i], &a.sin_addr) != 1) return 2;
      evler.push_back(a);
    }
    tek_portlar(evler);
  }
  if (argc < 4) return 2;
  std::string kip = argv[1];
  adres.sin_family = AF_INET;
  adres.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[3])));
  if (::inet_pton(AF_INET, argv[2], &adres.sin_addr) != 1) return 2;
  if (kip == "baglan-kapat") baglan_kapat(false);
  if (kip == "bir-bayt") baglan_kapat(true);
  if (kip == "damla" && argc == 5) damla(std::atoi(argv[4]));
  if (kip == "dinle") dinle();
  if (kip == "istek" && argc == 5) istek(argv[4]);
  return 2;
}
