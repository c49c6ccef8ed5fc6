#pragma once

#include <expected>

#include "budgeted_reader.hpp"
#include "lv_ora/stack.hpp"

namespace lv_ora::detail {

// Every layer picture of `root`, sized from its PNG header alone, held to `max_pixels` and, all
// together, to the byte budget, before the first of them is decoded: layers that cannot all be had are
// refused before their memory is taken, not after the budget's worth of them has been decoded. Nothing
// is charged; the decoding charges each picture as it comes. Layers without a readable header are left
// to the decoding to report.
std::expected<void, OraError> check_declared_pixels(const StackSpec& root, BudgetedReader& reader);

}  // namespace lv_ora::detail
