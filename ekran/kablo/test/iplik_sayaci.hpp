#pragma once
// The cable threads of this process that are still alive, as the system lists them by name.
#include <cstddef>

namespace ekran::kablo::test {

// Threads named "kablo-oku" or "kablo-yaz" right now.
std::size_t kablo_iplikleri();
// Polls until exactly `n` are alive (at most 10 s); whether they were.
bool kablo_iplikleri_bekle(std::size_t n);

}  // namespace ekran::kablo::test
