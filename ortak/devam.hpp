#pragma once
// Completing an asynchronous operation from any thread: the waiter resumes on its own executor.
#include <utility>

#include <asio/associated_executor.hpp>
#include <asio/bind_executor.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>

namespace ortak::detay {

// The operation's handler as a callable that, called once with the results from any thread, posts
// them to the handler's executor (the one associated with it, else `ex`). Until then the operation
// counts as work of that executor, as any pending operation does; the calling thread keeps nothing
// of the executor afterwards.
template <class H, class E>
auto yurutucude_devam(H isleyici, const E& ex) {
  auto is = asio::prefer(asio::get_associated_executor(isleyici, ex), asio::execution::outstanding_work.tracked);
  return [h = std::move(isleyici), is = std::move(is)](auto... sonuc) mutable {
    asio::post(asio::bind_executor(std::move(is), [h = std::move(h), ... s = std::move(sonuc)]() mutable {
      std::move(h)(std::move(s)...);
    }));
  };
}

}  // namespace ortak::detay
