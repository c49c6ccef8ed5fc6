#pragma once
// The six configurable global shortcuts: which key does what, the accelerators as the user stored them,
// and the outcome of registering them, in their JSON forms.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lv_base/json_read.hpp"

namespace lv_app_lib::shortcuts {

using lv_base::json::Json;

// In this order: for registering, for the error list and for matching presses.
enum class ShortcutKey { region, window, screen, record_region, record_window, record_screen };
inline constexpr std::size_t key_count = 6;

struct KeyFacts {
  std::string_view json;      // "recordRegion"
  std::string_view log_name;  // "RecordRegion"
  std::string_view mode;      // the capture mode it sends: "region", "window" or "screen"
  bool record;                // "record-shortcut" rather than "capture-shortcut"
};
const KeyFacts& facts(ShortcutKey key);

// An accelerator text per key, exactly as received (untrimmed); none for a key without one.
struct CaptureShortcuts {
  std::array<std::optional<std::string>, key_count> accelerators;
  const std::optional<std::string>& operator[](ShortcutKey key) const {
    return accelerators[static_cast<std::size_t>(key)];
  }
  friend bool operator==(const CaptureShortcuts&, const CaptureShortcuts&) = default;
};

// What a first start registers.
CaptureShortcuts default_shortcuts();
// What a stored record without "recordScreen" has.
std::string default_record_screen();

// An object of the six keys (each a string or null; missing ones as a stored record lacks them) or an
// array of the six values in key order, of which the first three must be there.
lv_base::json::Status read_json(const Json& v, CaptureShortcuts& out, const lv_base::json::ReadContext& ctx);
// All six keys in key order, null for none.
Json to_json(const CaptureShortcuts& shortcuts);

// Each key with its accelerator trimmed of white space; one that is empty then counts as none.
std::vector<std::pair<ShortcutKey, std::optional<std::string>>> entries(const CaptureShortcuts& shortcuts);

struct ShortcutError {
  ShortcutKey key;
  std::string accelerator;  // trimmed
  std::string message;
  friend bool operator==(const ShortcutError&, const ShortcutError&) = default;
};

// The outcome of the last registration: the accelerators as received, and what failed, in key order.
struct ShortcutState {
  CaptureShortcuts shortcuts;
  std::vector<ShortcutError> errors;
};
Json to_json(const ShortcutState& state);

}  // namespace lv_app_lib::shortcuts
