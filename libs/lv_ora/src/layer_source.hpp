#pragma once

#include <expected>
#include <variant>

#include "archive.hpp"
#include "lv_ora/stack.hpp"

namespace lv_ora::detail {

// Why a layer element has no picture to decode: each is a warning, not a failure.
enum class NoSource { no_src, not_png, missing };

// The archive entry that holds a layer's PNG, found from the layer's attributes alone, or why there is
// none; `UnsafePath` for a "src" that could reach outside the archive, or names a link.
std::expected<std::variant<Archive::Entry, NoSource>, OraError> layer_source(const Attributes& attributes,
                                                                             const Archive& archive);

}  // namespace lv_ora::detail
