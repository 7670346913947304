#pragma once
// The host main task: brings the network side up (identity, QUIC endpoint, discovery, the two
// channels to the sessions, the session server, the cable links) and runs the accept loop.
#include <cstdint>
#include <functional>
#include <memory>

#include <asio/awaitable.hpp>

namespace app {

class Host;

// The session context's limits.
inline constexpr std::uint32_t EN_COK_KBIT = 60000;            // kbit/s per session
inline constexpr std::uint64_t PIKSEL_BUTCESI = 600000000;     // width × height × frames per second
inline constexpr std::uint8_t EN_COK_AKIS = 1;                 // video streams per session

// Spawned once by Host::baslat. A failure before the accept loop is stored in `hata` and pushed
// once; the rest of the program keeps running. Ends when the endpoint closes.
asio::awaitable<void> dinleyici_gorevi(std::shared_ptr<Host> host, std::function<void()> durum_bildir,
                                       std::function<void()> cihaz_ekle_ac);

}  // namespace app
