#pragma once
// A loopback TCP port for tests that need one nothing listens on.
#include <cstdint>

namespace ortak::test {

// A port the system just handed out and took back: nothing listens on it now.
std::uint16_t bos_port();

}  // namespace ortak::test
