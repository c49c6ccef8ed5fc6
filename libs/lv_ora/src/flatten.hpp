#pragma once

#include <expected>
#include <vector>

#include "budgeted_reader.hpp"
#include "lv_ora/document.hpp"
#include "lv_ora/stack.hpp"

namespace lv_ora::detail {

// The plain layers, bottom first, that `stack` stands for: its layers' pictures read from the archive,
// its nested stacks flattened, and its own opacity, mode, visibility and offset passed on to them. A
// group whose look plain layers cannot give is drawn into one layer.
std::expected<std::vector<Layer>, OraError> flatten(const StackSpec& stack, bool is_root,
                                                    BudgetedReader& reader);

}  // namespace lv_ora::detail
