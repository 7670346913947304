#pragma once
// The pool for blocking work (file system, joining threads, slow platform calls), so that tasks of
// the asynchronous runtime never block its worker threads. Threads are made on demand up to a limit
// and end after they have been idle for a while.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "ortak/devam.hpp"

namespace ortak {

class EngelleyenHavuz {
 public:
  explicit EngelleyenHavuz(std::size_t en_cok = 512,
                           std::chrono::nanoseconds bos_sure = std::chrono::seconds{10});
  // Lets queued jobs run, then waits until every thread has ended.
  ~EngelleyenHavuz();
  EngelleyenHavuz(const EngelleyenHavuz&) = delete;
  EngelleyenHavuz& operator=(const EngelleyenHavuz&) = delete;

  void calistir(std::move_only_function<void()> is);

 private:
  void calisan();

  std::mutex kilit_;
  std::condition_variable is_var_;
  std::condition_variable bitti_;
  std::deque<std::move_only_function<void()>> isler_;
  std::size_t en_cok_;
  std::chrono::nanoseconds bos_sure_;
  std::size_t toplam_ = 0;
  std::size_t bos_ = 0;
  bool duruyor_ = false;
};

// The process-wide pool; never destroyed.
EngelleyenHavuz& engelleyen_havuz();

namespace detay {
template <class R>
using HavuzSonucu = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
}  // namespace detay

// Runs f() on the pool and resumes the caller on its own executor with the result; an exception
// thrown by f is rethrown in the caller. The job counts as work of the caller's executor, and the pool
// thread keeps nothing of that executor (nor f) once it has handed the result over.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> engelleyende(F f) {
  using R = std::invoke_result_t<F&>;
  using S = detay::HavuzSonucu<R>;
  auto ex = co_await asio::this_coro::executor;
  // Named, not a temporary inside the co_await: g++ 12 destroys such lambda temporaries twice.
  auto baslat = [ex](auto isleyici, F f) {
    engelleyen_havuz().calistir(
        [f = std::optional<F>(std::move(f)), devam = detay::yurutucude_devam(std::move(isleyici), ex)]() mutable {
          std::exception_ptr e;
          std::optional<S> sonuc;
          try {
            if constexpr (std::is_void_v<R>) {
              (*f)();
              sonuc.emplace();
            } else {
              sonuc.emplace((*f)());
            }
          } catch (...) {
            e = std::current_exception();
          }
          f.reset();
          devam(e, std::move(sonuc));
        });
  };
  auto r = co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, std::optional<S>)>(
      std::move(baslat), asio::use_awaitable, std::move(f));
  if constexpr (!std::is_void_v<R>) co_return std::move(*r);
}

}  // namespace ortak
