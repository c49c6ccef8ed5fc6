#pragma once
// The pointer on this X display, in root-window (physical) pixels, for the pickers' pointer loop, and its
// primary button, for the bar's return after a drag.

#include <functional>
#include <optional>

#include "lv_record/pick.hpp"

namespace lv_app_lib::record {

struct X11Pointer {
  std::function<std::optional<lv_record::PointerAt>()> at;
  // False when no display answers.
  std::function<bool()> primary_held;
};

// Both share one connection, opened at the first read.
X11Pointer x11_pointer();

}  // namespace lv_app_lib::record
