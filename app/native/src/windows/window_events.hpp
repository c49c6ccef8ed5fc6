#pragma once
// Keeps the window state in step with the windows: the last focused document window, drags that cross
// screens (the size nudged once the window settles, so the page lays out again for its new screen),
// scale changes, full-screen changes sent to the page, a reloading page no longer counted ready, and
// everything of a window dropped when it goes.
// UI thread only.

#include <chrono>
#include <memory>

#include "lv_shell/window_event.hpp"
#include "windows/window_host.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib::windows {

// How long after its last move a dragged window counts as settled.
inline constexpr std::chrono::milliseconds settle_delay{250};
// How long after a change of screen the size is nudged.
inline constexpr std::chrono::milliseconds nudge_delay{60};

// `host` and `state` are shared with the timers this starts.
void on_window_event(const std::shared_ptr<WindowHost>& host, const std::shared_ptr<WindowsState>& state,
                     const lv_shell::WindowEvent& event);

}  // namespace lv_app_lib::windows
