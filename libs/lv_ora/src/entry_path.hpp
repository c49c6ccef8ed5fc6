#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "lv_ora/document.hpp"

namespace lv_ora::detail {

// The archive entry that a layer's "src" names, with "\" read as a separator and empty and "."
// components dropped; `UnsafePath` for any value that could reach outside the archive or is
// ambiguous there: empty, holding a NUL, absolute, with a drive prefix, with a ".." component, or
// naming no component at all.
std::expected<std::string, OraError> confined_entry_path(std::string_view src);

}  // namespace lv_ora::detail
