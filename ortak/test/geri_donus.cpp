/*
 * Gets ports from the system by binding to port 0 on the loopback address and reading the chosen
 * port back with getsockname.
 */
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

GeriDonusSoketi geri_donus_soketi(bool dinler) {
  GeriDonusSoketi r{Tanimlayici(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))};
  auto a = geri_donus_adresi();
  socklen_t boy = sizeof a;
  // Port stays 0 unless bind, the listen when asked, and getsockname all succeed; the socket is
  // returned either way and keeps the port while it is open.
  if (::bind(r.fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && (!dinler || ::listen(r.fd.fd(), 4) == 0) &&
      ::getsockname(r.fd.fd(), reinterpret_cast<sockaddr*>(&a), &boy) == 0)
    r.port = ntohs(a.sin_port);
  return r;
}

}  // namespace ortak::test
