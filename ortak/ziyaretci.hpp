#pragma once
// One visitor for std::visit made of several lambdas, one per alternative.

namespace ortak {

template <class... F>
struct Ziyaretci : F... {
  using F::operator()...;
};

}  // namespace ortak
