#pragma once
// The loopback address the program's local channels use.
#include <netinet/in.h>

#include <cstdint>

namespace ortak {

// 127.0.0.1 with this port (0: any).
sockaddr_in geri_donus_adresi(std::uint16_t port = 0);

}  // namespace ortak
