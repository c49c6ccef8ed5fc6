#pragma once
// The pointer on this X display, in root-window (physical) pixels, for the pickers' pointer loop.

#include <functional>
#include <optional>

#include "lv_record/pick.hpp"

namespace lv_app_lib::record {

// Each reader keeps one connection, opened at its first read; none when no display answers.
std::function<std::optional<lv_record::PointerAt>()> x11_pointer_reader();

}  // namespace lv_app_lib::record
