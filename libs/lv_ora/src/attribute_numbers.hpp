#pragma once
// Numbers in layer and stack attributes, read leniently: a value that cannot be used is replaced by
// its default with a warning, so one odd attribute does not cost the whole document.

#include <cstdint>
#include <string>
#include <string_view>

#include "lv_ora/stack.hpp"
#include "lv_ora/warnings.hpp"

namespace lv_ora::detail {

// An integer, or a decimal number rounded half away from zero and clamped to 32 bits; 0 when absent
// or unreadable (with the warning "'{owner}': invalid {name} `{value}`; using 0").
std::int32_t int_attribute(const Attributes& attributes, const std::string& name, std::string_view owner,
                           Warnings& warnings);

// "opacity" clamped to [0, 1]; 1 when absent or unreadable (with a warning).
float opacity_attribute(const Attributes& attributes, std::string_view owner, Warnings& warnings);

}  // namespace lv_ora::detail
