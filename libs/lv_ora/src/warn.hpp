#pragma once

#include <fmt/format.h>

#include <utility>

#include "lv_ora/warnings.hpp"

namespace lv_ora::detail {

// Adds the formatted text; the formatting is skipped when the warning would not be kept.
template <typename... Args>
void warn(Warnings& warnings, fmt::format_string<Args...> format, Args&&... args) {
  warnings.add([&] { return fmt::format(format, std::forward<Args>(args)...); });
}

}  // namespace lv_ora::detail
