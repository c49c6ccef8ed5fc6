#pragma once

#include <string_view>

namespace lv_shell::detail {

// shim.js: a function expression that the shell calls with the window's settings.
std::string_view shim_source();

}  // namespace lv_shell::detail
