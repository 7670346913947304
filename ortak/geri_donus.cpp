/*
 * Builds an IPv4 loopback socket address, address and port in network byte order.
 */
#include "ortak/geri_donus.hpp"

#include <arpa/inet.h>

namespace ortak {

sockaddr_in geri_donus_adresi(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

}  // namespace ortak
