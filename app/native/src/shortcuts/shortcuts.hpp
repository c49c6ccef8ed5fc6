#pragma once
// The global capture shortcuts at run time: registering the configured accelerators (and, while the
// recording studio is open, the live-drawing one) and turning their presses into events for the
// focused document window.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "lv_app_lib/app_handle.hpp"
#include "lv_app_lib/managed_states.hpp"
#include "lv_shell/error.hpp"
#include "lv_shell/global_shortcuts.hpp"
#include "shortcuts/capture_shortcuts.hpp"
#include "windows/window_host.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib::shortcuts {

// Where the configured accelerators are stored.
inline constexpr std::string_view preference_key = "capture.shortcuts";

// The fixed accelerator that toggles live drawing while the studio is open.
inline constexpr std::string_view studio_accelerator = "CommandOrControl+Alt+Shift+D";

// Registered by `setup` for the whole run. The registry is UI-thread only; the state may be copied
// from any thread.
class Shortcuts {
 public:
  explicit Shortcuts(std::shared_ptr<lv_shell::ShortcutRegistry> registry) : registry_(std::move(registry)) {}

  ShortcutState state() const;
  void set_state(ShortcutState state);
  bool studio_on() const { return studio_on_.load(); }

  // UI thread. Replaces every registration of the application by `shortcuts` (and the live-drawing
  // one while the studio is open); what failed is in the answer's errors. Never fails as a whole.
  ShortcutState apply(const CaptureShortcuts& shortcuts);
  // UI thread. Registers the live-drawing accelerator (on) or removes it (off); failures are logged.
  void set_studio_shortcut(bool on);

  // UI thread. Escape held while a recording pick runs: its presses call `on_press` until it is let
  // go. Fails when another program holds the key.
  std::expected<void, std::string> hold_escape(std::function<void()> on_press);
  void let_escape_go();
  // UI thread. True when `fired` is the held Escape, whose handler has then run.
  bool escape_pressed(const lv_shell::Shortcut& fired) const;

 private:
  std::shared_ptr<lv_shell::ShortcutRegistry> registry_;
  mutable std::mutex state_mutex_;
  ShortcutState state_;
  std::atomic<bool> studio_on_{false};
  std::function<void()> escape_;  // UI thread
};

// UI thread. A press of a registered shortcut: "studio-toggle-draw" to the recording bar while the
// studio is open and the live-drawing key fired; otherwise the configured key it matches sends
// "capture-shortcut" or "record-shortcut" {"mode"} to the focused document window, bringing it forward
// first when it is hidden or minimised (a record key only when the mode cannot be recorded). Releases
// do nothing.
void handle_shortcut(const Shortcuts& shortcuts, windows::WindowHost& host, const windows::WindowsState& windows,
                     const lv_shell::Shortcut& fired, lv_shell::KeyState state);

// UI thread, at start-up after the menu. Opens the global shortcuts, registers the stored accelerators
// (the defaults when none are stored or they cannot be read) and registers `Shortcuts`. Fails only
// when the global shortcuts cannot be had.
std::expected<void, lv_shell::ShellError> setup(AppHandle& app, ManagedStates& states);

}  // namespace lv_app_lib::shortcuts
