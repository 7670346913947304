// The forms the coroutine check must find (each marked "iki kez") and those it must leave alone.
// Only parsed by scripts/korutin_denetimi.py, never built.
#include <memory>
#include <string>
#include <utility>

#include <asio/awaitable.hpp>

namespace {

struct Toplam {  // an aggregate with a member that needs destroying
  std::shared_ptr<int> p;
  int operator()() const { return *p; }
};

struct Kurulan {  // the same with a constructor of its own
  explicit Kurulan(std::shared_ptr<int> q) : p(std::move(q)) {}
  std::shared_ptr<int> p;
  int operator()() const { return *p; }
};

template <class F>
asio::awaitable<int> deger(F f) {
  co_return f();
}
template <class F>
asio::awaitable<int> referans(const F& f) {
  co_return f();
}
template <class F>
int hemen(const F& f, int) {
  return f();
}

asio::awaitable<int> ornekler(std::shared_ptr<int> p) {
  int t = 0;
  t += co_await deger([p] { return *p; });                     // iki kez
  t += co_await referans([p] { return *p; });                  // iki kez
  t += co_await deger(Toplam{p});                              // iki kez
  t += hemen([p] { return *p; }, co_await deger(Kurulan(p)));  // iki kez
  // Safe: named and moved, a class with a constructor, captures by reference, a lambda in a
  // statement without co_await, a lambda inside a coroutine lambda's own body.
  auto is = [p] { return *p; };
  t += co_await deger(std::move(is));
  t += co_await deger(Kurulan(p));
  t += co_await deger([&p] { return *p; });
  t += co_await deger(std::string("x").size() > 0 ? Kurulan(p) : Kurulan(p));
  t += hemen([p] { return *p; }, 1);
  auto ic = [p]() -> asio::awaitable<int> {
    auto j = [p] { return *p; };
    co_return co_await deger(std::move(j));
  };
  t += co_await ic();
  co_return t;
}

}  // namespace

asio::awaitable<int> korutin_ornegi(std::shared_ptr<int> p) { return ornekler(std::move(p)); }
