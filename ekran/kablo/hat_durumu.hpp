#pragma once
// What the pieces of one cable link share: the datagram type of its two channels, and whether its
// stream ended by itself or was ended by the program.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace ekran::kablo {

// One frame's payload, one QUIC datagram.
using Datagram = std::vector<std::uint8_t>;

// Datagrams that may wait in each direction.
inline constexpr std::size_t KABLO_KANAL_KAPASITESI = 256;

// Shared by the link's owner, its socket, its writer thread and its watchman.
class HatDurumu {
 public:
  // `okumayi_durdur`: the reader's durdurucu().
  explicit HatDurumu(std::function<void()> okumayi_durdur) : okumayi_durdur_(std::move(okumayi_durdur)) {}

  // True once the stream side has ended by itself (the device closed or failed); set once, by the
  // watchman, never reset.
  bool kapandi() const { return kapandi_.load(); }
  void kapandi_isaretle() { kapandi_.store(true); }

  // The program ends the link (its endpoint closed, its socket gone): that end is not the stream's
  // end, and the reading stops as soon as "kablo-yaz" has written out what was queued (at once when
  // it has ended already), so that the last datagrams, the connections' close, reach the device
  // before the stream ends. Any thread, any number of times.
  void durdur() { isaretle(durduruldu_); }
  bool durduruldu() const {
    std::lock_guard k(kilit_);
    return durduruldu_;
  }
  // "kablo-yaz" has ended, for whatever reason.
  void yazici_bitti() { isaretle(yazici_bitti_); }

 private:
  void isaretle(bool& bayrak) {
    std::unique_lock k(kilit_);
    bayrak = true;
    bool simdi = durduruldu_ && yazici_bitti_;
    k.unlock();
    if (simdi) okumayi_durdur_();
  }

  std::atomic<bool> kapandi_{false};
  mutable std::mutex kilit_;
  bool durduruldu_ = false;
  bool yazici_bitti_ = false;
  const std::function<void()> okumayi_durdur_;
};

}  // namespace ekran::kablo
