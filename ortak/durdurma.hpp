#pragma once
// A stop request shared by long-running tasks and their blocking jobs: once `durdur` is called,
// every registered hook runs (a socket shut down, a sleeping task woken), and a hook registered
// later runs at once, so a job that starts after the request cannot miss it. Thread-safe.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <asio/awaitable.hpp>

namespace ortak {

class Durdurma : public std::enable_shared_from_this<Durdurma> {
 public:
  // Removes its hook when dropped (waiting while the hook runs); after that it is never called.
  class Kayit {
   public:
    Kayit() = default;
    Kayit(Kayit&& o) noexcept : d_(std::move(o.d_)), no_(o.no_) {}
    Kayit& operator=(Kayit&& o) noexcept;
    ~Kayit() { birak(); }

   private:
    friend class Durdurma;
    Kayit(std::weak_ptr<Durdurma> d, std::uint64_t no) : d_(std::move(d)), no_(no) {}
    void birak();
    std::weak_ptr<Durdurma> d_;
    std::uint64_t no_ = 0;
  };

  static std::shared_ptr<Durdurma> yeni() { return std::shared_ptr<Durdurma>(new Durdurma); }

  // Idempotent. The hooks run on the calling thread, outside the lock.
  void durdur();
  bool durdu() const;
  // Runs `kanca` at the stop request, or now when it was made already.
  [[nodiscard]] Kayit kaydet(std::function<void()> kanca);

 private:
  Durdurma() = default;
  mutable std::mutex kilit_;
  bool durdu_ = false;
  std::condition_variable bitti_;
  std::uint64_t calisan_ = 0;  // the hook running now, 0 for none
  std::uint64_t sonraki_ = 1;
  std::map<std::uint64_t, std::function<void()>> kancalar_;
};

using DurdurmaPtr = std::shared_ptr<Durdurma>;

// Sleeps `sure`, or less when `durdurma` (may be null) is asked to stop; true when it was.
asio::awaitable<bool> uyu(std::chrono::nanoseconds sure, DurdurmaPtr durdurma);

}  // namespace ortak
