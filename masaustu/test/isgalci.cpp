/*
 * Turns a numeric IPv4 or IPv6 literal into a socket address and opens a nonblocking TCP listener
 * on it. A failure does not throw: the constructor records errno in hata_ and leaves the
 * descriptor closed. After that, baglanti_geldi polls for one connection and keeps it.
 */
#include "masaustu/test/isgalci.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace masaustu::test {

std::optional<SoketAdresi> soket_adresi(std::string_view ip, std::uint16_t port) {
  SoketAdresi s;
  const std::string metin(ip);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&s.adres);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&s.adres);
  // IPv4 is tried first. "::1" fails that parse and is taken as IPv6, while a host name fails both
  // and gives nullopt.
  if (::inet_pton(AF_INET, metin.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    // boy is the size of the family's own struct, so bind gets the length that matches the family.
    s.boy = sizeof *v4;
    return s;
  }
  if (::inet_pton(AF_INET6, metin.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    s.boy = sizeof *v6;
    return s;
  }
  return std::nullopt;
}

Isgalci::Isgalci(std::string_view ip, std::uint16_t port, bool ipv4_de) {
  auto a = soket_adresi(ip, port);
  if (!a) {
    hata_ = EINVAL;
    return;
  }
  soket_ = ortak::Tanimlayici(::socket(a->aile(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // v6 is 1 unless ipv4_de is set; it only applies to an IPv6 socket.
  int bir = 1, v6 = ipv4_de ? 0 : 1;
  ::setsockopt(soket_.fd(), SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
  if (a->aile() == AF_INET6) ::setsockopt(soket_.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &v6, sizeof v6);
  // The steps run in the order socket, bind, listen. Because of the short-circuit, hata_ takes the
  // errno of the first step that fails.
  if (!soket_.acik() || ::bind(soket_.fd(), reinterpret_cast<const sockaddr*>(&a->adres), a->boy) != 0 ||
      ::listen(soket_.fd(), 16) != 0) {
    hata_ = errno;
    // An empty descriptor means baglanti_geldi never calls accept on a failed listener.
    soket_ = ortak::Tanimlayici{};
  }
}

bool Isgalci::baglanti_geldi() {
  // The socket is nonblocking, so accept4 does not wait. Once a connection is held, no further
  // accept is tried, and until then each call tries again.
  if (!alinan_.acik() && soket_.acik()) alinan_ = ortak::Tanimlayici(::accept4(soket_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
  return alinan_.acik();
}

}  // namespace masaustu::test
