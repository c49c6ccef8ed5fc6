#pragma once
// Document windows: opening them, choosing the focused one, and getting paths to their pages exactly
// once (queued until the page reports ready, sent as "open-paths" after). UI thread only.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lv_app_lib/cmd_error.hpp"
#include "windows/window_host.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib::windows {

// The label of the document window the shell creates at start-up.
inline constexpr std::string_view main_window = "main";

// Opens "w{n}" with `paths` queued for its page; its label, or code "io" "could not open a window: {}".
std::expected<std::string, CmdError> open_window(WindowHost& host, WindowsState& state,
                                                 const std::vector<std::string>& paths);

// The focused document window; else the last focused one, "main", any document window; else none.
std::optional<std::string> focused_window(WindowHost& host, const WindowsState& state);

// Hands `paths` to the focused document window's page (and brings it forward), or opens a window for
// them. Before any page is ready they wait for "main".
void open_paths_in_focused(WindowHost& host, WindowsState& state, const std::vector<std::string>& paths);

// Un-minimises, shows and focuses the window; failures are ignored.
void reveal(WindowHost& host, const std::string& label);

// A later launch of the program: its paths (resolved in its own working folder) to the focused
// document window, or, without paths, that window brought forward.
void open_second_launch(WindowHost& host, WindowsState& state, const std::vector<std::string>& paths);

}  // namespace lv_app_lib::windows
