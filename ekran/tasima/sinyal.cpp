#include "ekran/tasima/sinyal.hpp"

#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace ekran::tasima {

asio::awaitable<bool> Sinyal::bekle() {
  // Setting the expiry would cancel the others' waits: only the first waiter does it.
  if (bekleyen_ == 0) t_.expires_at(asio::steady_timer::time_point::max());
  ++bekleyen_;
  std::error_code ec;
  co_await t_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  --bekleyen_;
  auto durum = co_await asio::this_coro::cancellation_state;
  co_return durum.cancelled() == asio::cancellation_type::none;
}

}  // namespace ekran::tasima
