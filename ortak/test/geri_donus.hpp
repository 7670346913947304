#pragma once
// Loopback addresses and ports for tests that talk over sockets.
#include <sys/socket.h>

#include <cstdint>

#include "ortak/geri_donus.hpp"

namespace ortak::test {

using ortak::geri_donus_adresi;

// A port of this kind (SOCK_STREAM or SOCK_DGRAM) the system just handed out and took back:
// nothing listens on it now.
std::uint16_t bos_port(int tur = SOCK_STREAM);

}  // namespace ortak::test
