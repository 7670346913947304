#pragma once
// One visitor for std::visit made of several lambdas, one per alternative.

namespace ortak {

template <class... F>
struct Ziyaretci : F... {
  using F::operator()...;
};
// clang 16 deduces no aggregate's arguments by itself (the coroutine check parses with it).
template <class... F>
Ziyaretci(F...) -> Ziyaretci<F...>;

}  // namespace ortak
