#pragma once
// Handing work to the UI thread (the thread that runs the GLib main loop).

#include <functional>

namespace lv_shell::detail {

// Any thread. Runs `task` later from the main loop, never on the caller's own call path. The task is
// held on the heap with a destroy notify: it is freed whether or not it ever runs.
void post_to_main_loop(std::function<void()> task);

// Any thread. True on the thread that called mark_ui_thread().
bool on_ui_thread();
void mark_ui_thread();

}  // namespace lv_shell::detail
