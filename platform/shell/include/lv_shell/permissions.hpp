#pragma once
// Which shell interfaces a page may call, by the label of its window. Application commands are not
// listed: every window may call them. Shell interfaces are named "<family>:<name>" ("window:set_title",
// "event:listen"); the colon tells them apart from application commands, whose names never have one.

#include <cstddef>
#include <span>
#include <string_view>

namespace lv_shell {

enum class WindowSets : unsigned char {
  document = 1,   // "main" and "w*"
  recording = 2,  // "rec-bar", "rec-camera", "rec-draw", "rec-ui", "rec-region-*", "rec-screen-*"
  both = 3,
};

struct AccessEntry {
  std::string_view interface;
  WindowSets granted_to;
};

// Every shell interface a page can name, with the sets of windows that may call it.
std::span<const AccessEntry> access_table();

// The glob patterns on window labels that make up a set.
std::span<const std::string_view> label_patterns(WindowSets set);

bool is_shell_interface(std::string_view command);
bool is_known_interface(std::string_view interface);
bool is_permitted(std::string_view window_label, std::string_view interface);

}  // namespace lv_shell
