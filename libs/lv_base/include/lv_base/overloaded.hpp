#pragma once

namespace lv_base {

// One visitor out of several lambdas, for std::visit over a variant.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace lv_base
