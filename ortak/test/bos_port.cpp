#include "ortak/test/bos_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "ortak/tanimlayici.hpp"

namespace ortak::test {

std::uint16_t bos_port() {
  Tanimlayici s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof sa;
  // 0 when binding or reading the name fails.
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&sa), &n) != 0)
    return 0;
  return ntohs(sa.sin_port);
}

}  // namespace ortak::test
