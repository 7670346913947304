#pragma once
// Loopback addresses and ports for tests that talk over sockets.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace ortak::test {

// 127.0.0.1 with this port (0: any).
sockaddr_in geri_donus_adresi(std::uint16_t port = 0);

// A port of this kind (SOCK_STREAM or SOCK_DGRAM) the system just handed out and took back:
// nothing listens on it now.
std::uint16_t bos_port(int tur = SOCK_STREAM);

}  // namespace ortak::test
