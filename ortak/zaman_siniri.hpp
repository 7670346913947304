#pragma once
// A time limit for an awaitable that cannot be cancelled (a transport read, an accept): the work
// runs as a task of its own, and the caller stops waiting when the time is up. The task then goes
// on by itself and its result is dropped, so everything it uses must be owned by it.
#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include "ortak/tek_seferlik.hpp"

namespace ortak {

// The text of a time-out, as the runtime words it.
inline constexpr const char* ZAMAN_ASIMI_METNI = "deadline has elapsed";

namespace detay {
template <class T, class F>
asio::awaitable<void> sinirli_gorev(F is, TekSeferlikGonderici<std::variant<T, std::exception_ptr>> g) {
  try {
    g.gonder(co_await is());
  } catch (...) {
    g.gonder(std::current_exception());
  }
}
}  // namespace detay

// is() -> awaitable<T>; none when `sure` runs out first. An exception of the work is rethrown.
// Name the work and move it in: g++ 12 destroys a capturing lambda written inside the co_await
// statement twice (scripts/korutin_denetimi.py refuses such code).
template <class F>
asio::awaitable<std::optional<typename std::invoke_result_t<F&>::value_type>> sure_sinirli(
    F is, std::chrono::nanoseconds sure) {
  using T = typename std::invoke_result_t<F&>::value_type;
  auto [g, a] = tek_seferlik<std::variant<T, std::exception_ptr>>();
  auto ex = co_await asio::this_coro::executor;
  asio::co_spawn(ex, detay::sinirli_gorev<T>(std::move(is), std::move(g)), asio::detached);
  auto r = co_await a.al(sure);
  if (!r) co_return std::nullopt;
  if (auto* e = std::get_if<std::exception_ptr>(&*r)) std::rethrow_exception(*e);
  co_return std::move(std::get<T>(*r));
}

}  // namespace ortak
