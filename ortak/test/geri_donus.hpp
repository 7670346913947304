#pragma once
// Loopback addresses and ports for tests that talk over sockets.
#include <sys/socket.h>

#include <cstdint>

#include "ortak/geri_donus.hpp"
#include "ortak/tanimlayici.hpp"

namespace ortak::test {

using ortak::geri_donus_adresi;

// A port of this kind (SOCK_STREAM or SOCK_DGRAM) the system just handed out and took back:
// nothing listens on it now.
std::uint16_t bos_port(int tur = SOCK_STREAM);

// A TCP socket of the test's own on 127.0.0.1, at a port the system chose; listening when asked
// (else nothing answers there, and nobody else can have the port). Port 0 when it could not be had.
struct GeriDonusSoketi {
  Tanimlayici fd;
  std::uint16_t port = 0;
};
GeriDonusSoketi geri_donus_soketi(bool dinler);

}  // namespace ortak::test
