/*
 * A local HTTPS test server. The constructor makes a certificate, writes it to a temporary folder,
 * loads the certificate and key into GnuTLS, binds a loopback socket, and starts `dongu` on a
 * thread. `dongu` accepts one connection at a time and passes it to `baglanti`, which does the
 * handshake, reads the request line, records the path, and sends the matching `Yanit`, possibly in
 * timed slices. `kilit_` guards the answer map, the request list, the count of unfinished answers,
 * and `bitti_`. `degisti_` wakes the waiting methods whenever one of these changes.
 */
#include "masaustu/test/https_sunucusu.hpp"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

#include "ekran/tasima/tls.hpp"
#include "ortak/dosya.hpp"
#include "ortak/saat.hpp"

namespace masaustu::test {

// Owns the GnuTLS credentials and frees them when the server is destroyed.
struct HttpsSunucusu::Tls {
  gnutls_certificate_credentials_t kimlik = nullptr;
  ~Tls() {
    if (kimlik) gnutls_certificate_free_credentials(kimlik);
  }
};

namespace {

gnutls_datum_t datum(const std::string& s) {
  return {reinterpret_cast<unsigned char*>(const_cast<char*>(s.data())), static_cast<unsigned>(s.size())};
}

const char* durum_metni(int d) {
  switch (d) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 404: return "Not Found";
    // Any other code gets this reason phrase.
    default: return "Durum";
  }
}

}  // namespace

HttpsSunucusu::HttpsSunucusu() : tls_(std::make_unique<Tls>()) {
  auto simdi = ortak::SistemSaati::ortak().duvar();
  // Valid from one hour before now, so a client clock slightly behind still accepts it, and for
  // the next 24 hours.
  auto cift = ekran::tasima::sertifika_uret("localhost", simdi - std::chrono::hours(1), simdi + std::chrono::hours(24));
  if (!cift) throw std::runtime_error(cift.error().mesaj);
  sertifika_ = klasor_.yol() / "sunucu.pem";
  if (!ortak::atomik_yaz(sertifika_, cift->sertifika)) throw std::runtime_error("sertifika yazılamadı");
  gnutls_certificate_allocate_credentials(&tls_->kimlik);
  auto c = datum(cift->sertifika), k = datum(cift->anahtar);
  if (gnutls_certificate_set_x509_key_mem(tls_->kimlik, &c, &k, GNUTLS_X509_FMT_PEM) < 0)
    throw std::runtime_error("gnutls anahtarı");

  dinleyici_ = ortak::Tanimlayici(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The zeroed port asks the kernel for a free one, which getsockname then reads back.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t boy = sizeof a;
  if (::bind(dinleyici_.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(dinleyici_.fd(), 8) != 0 ||
      ::getsockname(dinleyici_.fd(), reinterpret_cast<sockaddr*>(&a), &boy) != 0)
    throw std::runtime_error("dinleyici");
  port_ = ntohs(a.sin_port);
  iplik_ = std::thread([this] { dongu(); });
}

HttpsSunucusu::~HttpsSunucusu() {
  {
    std::lock_guard k(kilit_);
    bitti_ = true;
  }
  // Wakes any waiter, and `bekle` sees the flag within one 50 ms step.
  degisti_.notify_all();
  ::shutdown(dinleyici_.fd(), SHUT_RDWR);
  iplik_.join();
}

std::string HttpsSunucusu::adres(std::string_view yol) const { return fmt::format("https://localhost:{}{}", port_, yol); }

void HttpsSunucusu::yanit(std::string yol, Yanit y) {
  std::lock_guard k(kilit_);
  yanitlar_[std::move(yol)] = std::move(y);
}

std::vector<std::string> HttpsSunucusu::istekler() const {
  std::lock_guard k(kilit_);
  return istekler_;
}

bool HttpsSunucusu::istek_bekle(std::size_t n, std::chrono::milliseconds sure) const {
  std::unique_lock k(kilit_);
  // Returns the predicate's value, so it is true even when the count is reached just as time runs
  // out.
  return degisti_.wait_for(k, sure, [&] { return istekler_.size() >= n; });
}

std::size_t HttpsSunucusu::yarim_kalanlar() const {
  std::lock_guard k(kilit_);
  return yarim_kalanlar_;
}

bool HttpsSunucusu::yarim_kalan_bekle(std::chrono::milliseconds sure) const {
  std::unique_lock k(kilit_);
  return degisti_.wait_for(k, sure, [&] { return yarim_kalanlar_ > 0; });
}

bool HttpsSunucusu::bekle(int fd, std::chrono::milliseconds sure) {
  // In short steps, to see both the server's end and a client that left (it sends nothing more
  // after its request, so anything readable is its close).
  auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    {
      std::lock_guard k(kilit_);
      if (bitti_) return true;
    }
    auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
    if (kalan.count() <= 0) return true;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // A readable socket or a hangup means the client left: false. A finished wait or a server that
    // is ending gives true.
    if (::poll(&p, 1, static_cast<int>(std::min<long>(kalan.count(), 50))) > 0) return false;
  }
}

bool HttpsSunucusu::gonder(void* oturum, std::string_view veri) {
  auto s = static_cast<gnutls_session_t>(oturum);
  for (std::size_t gonderilen = 0; gonderilen < veri.size();) {
    // 16384 bytes is the largest plaintext a TLS record holds.
    auto n = gnutls_record_send(s, veri.data() + gonderilen, std::min<std::size_t>(veri.size() - gonderilen, 16384));
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
    if (n < 0) return false;
    gonderilen += static_cast<std::size_t>(n);
  }
  return true;
}

void HttpsSunucusu::dongu() {
  for (;;) {
    // Connections are served one after another on this thread; a second client waits in the listen
    // backlog of 8.
    int fd = ::accept4(dinleyici_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    {
      std::lock_guard k(kilit_);
      if (bitti_) {
        if (fd >= 0) ::close(fd);
        return;
      }
    }
    if (fd < 0) continue;
    // Each blocking read on this socket waits at most 5 seconds.
    timeval sure{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &sure, sizeof sure);
    baglanti(fd);
    ::close(fd);
  }
}

void HttpsSunucusu::baglanti(int fd) {
  gnutls_session_t s;
  gnutls_init(&s, GNUTLS_SERVER | GNUTLS_NO_SIGNAL);  // a client that left must not end the test
  gnutls_set_default_priority(s);
  gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, tls_->kimlik);
  gnutls_transport_set_int(s, fd);
  // The handshake is bounded to 5000 ms; a non-fatal error is retried below.
  gnutls_handshake_set_timeout(s, 5000);
  int r;
  do {
    r = gnutls_handshake(s);
  } while (r < 0 && !gnutls_error_is_fatal(r));
  if (r < 0) {
    gnutls_deinit(s);
    return;  // a client that refused the certificate
  }
  std::string istek;
  char b[4096];
  // Reads only until the end of the headers or 64 KiB; any request body is not read.
  while (istek.find("\r\n\r\n") == std::string::npos && istek.size() < 65536) {
    auto n = gnutls_record_recv(s, b, sizeof b);
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
    if (n <= 0) break;
    istek.append(b, static_cast<std::size_t>(n));
  }
  auto bas = istek.find(' '), son = istek.find(' ', bas + 1);
  // The text between the first two spaces: "GET /a HTTP/1.1" gives "/a". Without two spaces the
  // path is "".
  std::string yol = bas == std::string::npos || son == std::string::npos ? "" : istek.substr(bas + 1, son - bas - 1);
  Yanit y{404, "yok", {}, false};
  {
    std::lock_guard k(kilit_);
    // Recorded before answering, so `istek_bekle` can return while the body is still being sent.
    istekler_.push_back(yol);
    if (auto it = yanitlar_.find(yol); it != yanitlar_.end()) y = it->second;
  }
  degisti_.notify_all();
  std::string cevap = fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\n", y.durum, durum_metni(y.durum));
  if (!y.uzunluk_yok) cevap += fmt::format("Content-Length: {}\r\n", y.govde.size());
  for (auto& [ad, deger] : y.basliklar) cevap += fmt::format("{}: {}\r\n", ad, deger);
  cevap += "\r\n";
  bool tamam = gonder(s, cevap);
  std::string_view govde = y.govde;
  // With `dilim` 0 the body goes in one piece. A 10-byte body with `dilim` 4 goes as 4, 4, 2, with
  // `ara` after the first two slices only.
  for (auto dilim = y.dilim ? y.dilim : govde.size(); tamam && !govde.empty();) {
    auto parca = govde.substr(0, dilim);
    govde.remove_prefix(parca.size());
    tamam = gonder(s, parca);
    if (!tamam || govde.empty() || y.ara.count() == 0) continue;
    // False here marks the answer as left unfinished below.
    tamam = bekle(fd, y.ara);
    std::lock_guard k(kilit_);
    // When the server is ending, the rest is dropped while `tamam` stays true, so it is not
    // counted as unfinished.
    if (bitti_) break;
  }
  if (!tamam) {
    {
      std::lock_guard k(kilit_);
      ++yarim_kalanlar_;
    }
    degisti_.notify_all();
  }
  // SHUT_WR sends the close alert without waiting for the client's reply.
  gnutls_bye(s, GNUTLS_SHUT_WR);
  gnutls_deinit(s);
}

}  // namespace masaustu::test
