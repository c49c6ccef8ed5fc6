#include "startup/setup.hpp"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include "lv_app_lib/session.hpp"
#include "lv_app_lib/startup.hpp"
#include "lv_base/json_write.hpp"
#include "lv_folder/thumb_cache.hpp"
#include "menu/menu_setup.hpp"
#include "shortcuts/shortcuts.hpp"
#include "lv_shell/shell.hpp"
#include "selftest/selftest.hpp"
#include "startup/first_picture.hpp"
#include "support/logging.hpp"
#include "windows/document_windows.hpp"
#include "windows/quit_guard.hpp"

namespace lv_app_lib {
namespace {

// Builds the font set now, on a thread of its own, so that the first text drawn does not wait for the
// font scan; whoever needs the fonts first waits for this one build.
void warm_up_fonts(std::shared_ptr<AppState> state) {
  std::thread([state = std::move(state)] { state->font_set(); }).detach();
}

}  // namespace

void open_thumbnail_cache(const std::shared_ptr<AppState>& state, const std::filesystem::path& folder) {
  state->thumbs.set(std::make_shared<lv_folder::ThumbCache>(folder, thumbnail_cache_bytes));
  // Trimming a large cache takes a while; thumbnails are served meanwhile, and its outcome changes
  // nothing for them.
  std::thread([state] {
    if (const lv_folder::ThumbCache* cache = state->thumbs.get()) (void)cache->prune();
  }).detach();
}

std::expected<std::filesystem::path, lv_base::IoError> make_thumbnail_folder(
    const std::filesystem::path& cache_dir) {
  const std::filesystem::path folder = cache_dir / "thumbs";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(lv_base::IoError::from(ec));
  if (::chmod(folder.c_str(), 0700) != 0) return std::unexpected(lv_base::IoError::from_errno(errno));
  return folder;
}

std::expected<void, lv_shell::ShellError> setup(lv_shell::Shell& shell, AppHandle& app,
                                                const std::shared_ptr<AppState>& state, ManagedStates& states,
                                                windows::WindowsState& windows) {
  // Only the first instance gets here: a later launch hands its paths over and decodes nothing. The
  // picture then decodes while the page's process starts, and the page's open finds it decoded or
  // joins the decode under way.
  const std::vector<std::string> launch_paths = state->take_launch_paths();
  preload_first_picture(*state, launch_paths);
  support::log_start_up();
  selftest::focus_main_window(shell);

  auto cache_dir = shell.app_dir(lv_shell::AppDir::cache);
  if (!cache_dir) return std::unexpected(cache_dir.error());
  if (auto folder = make_thumbnail_folder(*cache_dir); !folder) {
    spdlog::warn("thumbnail cache disabled: {}", folder.error().message);
  } else {
    open_thumbnail_cache(state, *folder);
  }
  warm_up_fonts(state);
  auto data_dir = shell.app_dir(lv_shell::AppDir::data);
  session::setup(data_dir ? std::expected<std::filesystem::path, std::string>(*data_dir)
                          : std::unexpected(data_dir.error().message),
                 states);
  if (auto menus = menu::setup(shell, states); !menus) return std::unexpected(menus.error());
  if (auto shortcuts = shortcuts::setup(app, states); !shortcuts) return std::unexpected(shortcuts.error());
  // The setups of the capture, recording and folder subsystems run here, in that order,
  // as each subsystem lands; the window subsystem's comes last: the launch paths wait for the main
  // window's page.
  windows.queue(std::string(windows::main_window), launch_paths);
  return {};
}

void on_run_event(AppState& state, windows::WindowHost& host, windows::WindowsState& windows,
                  lv_shell::RunEvent& event) {
  switch (event.kind()) {
    case lv_shell::RunEventKind::exit_requested:
      if (windows::hold_exit(host, windows)) event.prevent_exit();
      return;
    case lv_shell::RunEventKind::exit: state.store.remove_derived_files(); return;
    case lv_shell::RunEventKind::ready: return;
  }
}

void open_second_launch(windows::WindowHost& host, windows::WindowsState& windows,
                        const lv_shell::SecondLaunch& launch) {
  windows::open_second_launch(host, windows, second_launch_paths(launch.args, launch.cwd));
}

}  // namespace lv_app_lib
