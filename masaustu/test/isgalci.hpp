#pragma once
// What another local user can do to a page's address: put a listener of their own on an address and
// port (bound with SO_REUSEADDR, an IPv6 one for IPv6 alone unless asked, so that it takes no IPv4
// address), which never answers, and see whether a connection reaches it.
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "ortak/tanimlayici.hpp"

namespace masaustu::test {

struct SoketAdresi {
  sockaddr_storage adres{};
  socklen_t boy = 0;
  int aile() const { return adres.ss_family; }
};

// An IPv4 or IPv6 literal ("127.0.0.2", "::1", "0.0.0.0", "::") with a port; none for anything else.
std::optional<SoketAdresi> soket_adresi(std::string_view ip, std::uint16_t port);

class Isgalci {
 public:
  // `ipv4_de`: an IPv6 listener that takes IPv4 too (IPV6_V6ONLY off).
  Isgalci(std::string_view ip, std::uint16_t port, bool ipv4_de = false);

  // 0 while it holds the address; otherwise the error of its bind or listen (EADDRINUSE: another
  // socket holds it; EADDRNOTAVAIL: there is no such address here).
  int hata() const { return hata_; }
  bool tutuyor() const { return hata_ == 0; }
  // Whether a connection has reached it, now or before.
  bool baglanti_geldi();

 private:
  ortak::Tanimlayici soket_;
  ortak::Tanimlayici alinan_;  // the first connection that reached it, kept open
  int hata_ = 0;
};

}  // namespace masaustu::test
