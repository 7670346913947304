#include "ortak/test/geri_donus.hpp"

#include <arpa/inet.h>

#include "ortak/tanimlayici.hpp"

namespace ortak::test {

std::uint16_t bos_port(int tur) {
  Tanimlayici s(::socket(AF_INET, tur | SOCK_CLOEXEC, 0));
  auto sa = geri_donus_adresi();
  socklen_t n = sizeof sa;
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&sa), &n) != 0)
    return 0;
  return ntohs(sa.sin_port);
}

}  // namespace ortak::test
