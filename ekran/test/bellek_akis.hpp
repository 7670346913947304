#pragma once
// An in-memory stream for tests: what the send half writes, the receive half reads, through one
// buffer. A test can also feed, end or reset it from outside and cut reads into small chunks.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include "ekran/tasima/baglanti.hpp"

namespace ekran::test {

// The buffer both halves share; safe from any thread. A waiting read resumes on its own executor.
class BellekBoru {
 public:
  // `parca`: at most this many bytes per read, so readers that must loop are exercised.
  explicit BellekBoru(asio::any_io_executor ex, std::size_t parca = std::numeric_limits<std::size_t>::max());

  // Bytes as if the writer had sent them; ignored once the stream was ended or reset.
  void ekle(std::span<const std::uint8_t> veri);
  // End of stream (FIN) after the buffered bytes.
  void bitir();
  // RESET_STREAM: buffered bytes are dropped and reads fail.
  void sifirla(std::uint64_t kod);

  // Written and not yet read.
  std::vector<std::uint8_t> bekleyen() const;
  bool bitti() const;
  // The code the reader gave to `durdur`, if it did.
  std::optional<std::uint64_t> durdurma_kodu() const;

  // The halves' side.
  tasima::awaitable<ortak::Sonuc<std::size_t>> oku(std::span<std::uint8_t> tampon);
  ortak::Sonuc<> yaz(std::span<const std::uint8_t> veri);
  void durdur(std::uint64_t kod);

 private:
  void uyandir();

  mutable std::mutex kilit_;
  std::vector<std::uint8_t> veri_;  // unread bytes start at `okunan_`
  std::size_t okunan_ = 0;
  std::size_t parca_;
  bool bitti_ = false;
  std::optional<std::uint64_t> sifirlama_;
  std::optional<std::uint64_t> durdurma_;
  // Wakes the one waiting reader; capacity 1 keeps a wake-up that comes before the wait.
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> sinyal_;
};

struct BellekAkis {
  std::shared_ptr<BellekBoru> boru;
  std::unique_ptr<tasima::GonderAkisi> gonder;
  std::unique_ptr<tasima::AlAkisi> al;
};

BellekAkis bellek_akis(asio::any_io_executor ex, std::size_t parca = std::numeric_limits<std::size_t>::max(),
                       std::int64_t kimlik = 0);

// Runs one coroutine on `io` until it finishes and returns its value.
template <class T>
T calistir(asio::io_context& io, tasima::awaitable<T> is) {
  auto sonuc = asio::co_spawn(io, std::move(is), asio::use_future);
  io.restart();
  io.run();
  return sonuc.get();
}

}  // namespace ekran::test
