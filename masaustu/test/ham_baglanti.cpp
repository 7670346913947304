/*
 * Sends and reads raw bytes on a non-blocking TCP socket, with one deadline for each call. Every
 * method retries on EAGAIN or EINTR and waits with poll for the time that is left. `cevap` parses
 * one HTTP response out of `tampon_` and keeps any extra bytes there for the next call.
 */
#include "masaustu/test/ham_baglanti.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <fmt/format.h>

#include "masaustu/test/isgalci.hpp"

namespace masaustu::test {

namespace {

using Saat = std::chrono::steady_clock;

int kalan_ms(Saat::time_point son) {
  auto k = std::chrono::duration_cast<std::chrono::milliseconds>(son - Saat::now()).count();
  // Clamped at zero because a negative timeout would make poll wait forever; an expired deadline
  // instead returns at once and ends the call.
  return static_cast<int>(std::max<long long>(0, k));
}

}  // namespace

HamBaglanti::HamBaglanti(std::uint16_t port, std::string_view ip) {
  auto a = soket_adresi(ip, port);
  if (!a) throw std::runtime_error("adres değil: " + std::string(ip));
  fd_ = ::socket(a->aile(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&a->adres), a->boy) != 0) {
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("bağlanılamadı");
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

HamBaglanti::~HamBaglanti() { ::close(fd_); }

bool HamBaglanti::yaz(std::string_view veri, std::chrono::milliseconds sure) {
  auto son = Saat::now() + sure;
  while (!veri.empty()) {
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
    auto n = ::send(fd_, veri.data(), veri.size(), MSG_NOSIGNAL);
    if (n > 0) {
      veri.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{fd_, POLLOUT, 0};
    // The deadline is fixed at the start, so it covers the whole write rather than each wait.
    if (::poll(&p, 1, kalan_ms(son)) <= 0) return false;
  }
  return true;
}

std::optional<HamCevap> HamBaglanti::cevap(std::chrono::milliseconds sure) {
  auto son = Saat::now() + sure;
  for (;;) {
    if (auto bas = tampon_.find("\r\n\r\n"); bas != std::string::npos) {
      HamCevap c;
      // Keeps the last header line's CRLF, so each line, the last one included, ends in "\r\n".
      c.basliklar = tampon_.substr(0, bas + 2);
      // The three characters after the first space: "HTTP/1.1 204 No Content" gives 204.
      c.durum = std::stoi(c.basliklar.substr(c.basliklar.find(' ') + 1, 3));
      std::size_t uzunluk = 0;
      for (std::size_t i = 0; i < c.basliklar.size();) {
        auto j = c.basliklar.find("\r\n", i);
        auto satir = c.basliklar.substr(i, j - i);
        // Compared without regard to case. stoul skips the space after the colon; a block with no
        // such header means an empty body.
        if (satir.size() > 15 && strncasecmp(satir.c_str(), "Content-Length:", 15) == 0)
          uzunluk = std::stoul(satir.substr(15));
        i = j + 2;
      }
      // When the body is not all here yet, more is read and the headers are parsed again on the
      // next pass.
      if (tampon_.size() >= bas + 4 + uzunluk) {
        c.govde = tampon_.substr(bas + 4, uzunluk);
        tampon_.erase(0, bas + 4 + uzunluk);
        return c;
      }
    }
    char parca[16 * 1024];
    auto n = ::recv(fd_, parca, sizeof parca, 0);
    if (n > 0) {
      tampon_.append(parca, static_cast<std::size_t>(n));
      continue;
    }
    // Zero is an orderly close by the peer.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, kalan_ms(son)) <= 0) return std::nullopt;
  }
}

bool HamBaglanti::kapanir_mi(std::chrono::milliseconds sure) {
  auto son = Saat::now() + sure;
  for (;;) {
    char parca[16 * 1024];
    auto n = ::recv(fd_, parca, sizeof parca, 0);
    // A reset ends recv with an error, which counts as a close as well.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    if (n > 0) continue;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, kalan_ms(son)) <= 0) return false;
  }
}

bool HamBaglanti::okumadan_kapanir_mi(std::chrono::milliseconds sure) {
  auto son = Saat::now() + sure;
  for (;;) {
    // Only the end is asked for: what waits to be read does not wake the poll.
    pollfd p{fd_, POLLRDHUP, 0};
    int n = ::poll(&p, 1, kalan_ms(son));
    if (n > 0) return true;
    // Only an interrupted poll is retried.
    if (n == 0 || errno != EINTR) return false;
  }
}

bool HamBaglanti::acik_mi() {
  char c;
  auto n = ::recv(fd_, &c, 1, MSG_PEEK);
  // Only "would block" means open; a pending byte (1) or the end (0) both give false.
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

void HamBaglanti::yazmayi_bitir() { ::shutdown(fd_, SHUT_WR); }

std::size_t HamBaglanti::parcalari_it(std::size_t en_cok) {
  // One chunk: "10000\r\n", 65536 bytes of 'a', then "\r\n", 65545 bytes in all.
  const std::string parca = fmt::format("{:x}\r\n{}\r\n", 64 * 1024, std::string(64 * 1024, 'a'));
  std::size_t giden = 0;
  while (giden < en_cok && yaz(parca, std::chrono::seconds(5))) giden += parca.size();
  return giden;
}

}  // namespace masaustu::test
