#pragma once
// Injectable clocks: wall time for records and the wire, monotonic time for waits and throttles.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace ortak {

using DuvarZamani = std::chrono::system_clock::time_point;
using MonotonZaman = std::chrono::steady_clock::time_point;

class Saat {
 public:
  virtual ~Saat() = default;
  virtual DuvarZamani duvar() const = 0;
  virtual MonotonZaman monoton() const = 0;

  // Blocks the caller for `sure`. Waits and polls go through here so that a fake clock can stand in.
  virtual void uyu(std::chrono::nanoseconds sure) const;

  // Milliseconds and microseconds since the Unix epoch; 0 before 1970.
  std::uint64_t unix_ms() const;
  std::uint64_t unix_us() const;
};

// The machine's clocks.
class SistemSaati final : public Saat {
 public:
  DuvarZamani duvar() const override { return std::chrono::system_clock::now(); }
  MonotonZaman monoton() const override { return std::chrono::steady_clock::now(); }
  static const SistemSaati& ortak();
};

// A clock that moves only when told to; both readings advance together. Sleeping on it moves it
// forward by the slept time at once, so a poll with a deadline runs instantly in a test.
class SahteSaat final : public Saat {
 public:
  explicit SahteSaat(DuvarZamani baslangic = DuvarZamani{std::chrono::seconds{1'700'000'000}});
  DuvarZamani duvar() const override;
  MonotonZaman monoton() const override;
  void uyu(std::chrono::nanoseconds sure) const override;
  void ilerlet(std::chrono::nanoseconds sure);
  void duvar_ayarla(DuvarZamani t);

 private:
  mutable std::mutex kilit_;
  mutable DuvarZamani duvar_;
  mutable MonotonZaman monoton_{std::chrono::hours{1}};
};

std::uint64_t unix_us(DuvarZamani t);

}  // namespace ortak
