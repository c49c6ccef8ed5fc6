#pragma once
// What start-up does once the shell runs: the setup hook, the run-event callback and the hand-over of
// a later launch's paths.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>

#include "lv_app_lib/app_handle.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/managed_states.hpp"
#include "lv_base/io_error.hpp"
#include "lv_shell/error.hpp"
#include "lv_shell/run_event.hpp"
#include "windows/window_host.hpp"
#include "windows/windows_state.hpp"

namespace lv_shell {
class Shell;
}

namespace lv_app_lib {

// Creates "thumbs" in the cache folder, with any missing parents, and makes it private to the user,
// also when it existed before. The folder's path.
std::expected<std::filesystem::path, lv_base::IoError> make_thumbnail_folder(
    const std::filesystem::path& cache_dir);

// 512 MiB of thumbnails are kept, the least recently used trimmed at start.
inline constexpr std::uint64_t thumbnail_cache_bytes = 536'870'912;

// Keeps the run's thumbnail cache in `folder` (unless one is kept already) and trims it once on a
// thread of its own.
void open_thumbnail_cache(const std::shared_ptr<AppState>& state, const std::filesystem::path& folder);

// On the UI thread once the main window exists: the start-up log line, the thumbnail folder, the font
// warm-up, then the setups of the subsystems, which register their states in `states` (the launch
// paths wait for the main window's page). Fails when the cache folder cannot be named.
std::expected<void, lv_shell::ShellError> setup(lv_shell::Shell& shell, AppHandle& app,
                                                const std::shared_ptr<AppState>& state, ManagedStates& states,
                                                windows::WindowsState& windows);

// An exit request is held back while documents are unsaved; at the final exit, the derived pictures'
// files and their folder are deleted.
void on_run_event(AppState& state, windows::WindowHost& host, windows::WindowsState& windows,
                  lv_shell::RunEvent& event);

// Opens the paths a later launch of the program handed over in this one.
void open_second_launch(windows::WindowHost& host, windows::WindowsState& windows,
                        const lv_shell::SecondLaunch& launch);

}  // namespace lv_app_lib
