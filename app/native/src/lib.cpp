#include "lv_app_lib/lib.hpp"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/dispatcher.hpp"
#include "lv_app_lib/lv_scheme.hpp"
#include "lv_app_lib/managed_states.hpp"
#include "lv_app_lib/runtime.hpp"
#include "lv_app_lib/shell_bridge.hpp"
#include "lv_app_lib/startup.hpp"
#include "lv_app_lib/thumb_pool.hpp"
#include "lv_base/launch_trace.hpp"
#include "lv_engine/store.hpp"
#include "lv_shell/shell.hpp"
#include "menu/menus.hpp"
#include "scratch_folders.hpp"
#include "selftest/selftest.hpp"
#include "startup/exit.hpp"
#include "startup/picture_readers.hpp"
#include "startup/setup.hpp"
#include "support/logging.hpp"
#include "support/restart.hpp"
#include "support/updater.hpp"
#include "capture/capture_state.hpp"
#include "clipboard/shell_clipboard.hpp"
#include "desktop/open_panel.hpp"
#include "documents/drag_folder.hpp"
#include "files/watch_state.hpp"
#include "media/media_serving.hpp"
#include "record/recording_state.hpp"
#include "record/shell_record_host.hpp"
#include "windows/shell_window_host.hpp"
#include "windows/window_events.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib {
namespace {

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

// The whole run up to the end of the event loop; everything it made is gone when it returns.
int run_shell(int argc, char** argv) {
  lv_engine::purge_stale_temp_dirs();
  commands::purge_animation_folders();
  install_picture_readers();
  lv_base::launch_trace::mark("core started");
  auto state = std::make_shared<AppState>(memory_budget_from(env("LV_MEMORY_BUDGET_MB")));
  state->set_launch_paths(initial_paths_from_args(std::vector<std::string>(argv, argv + argc)));
  selftest::start_watchdog();
  auto thumbs = std::make_shared<ThumbPool>();
  support::start_logging();
  lv_base::launch_trace::set_writer(support::write_launch_moment);

  auto windows_state = std::make_shared<windows::WindowsState>();
  auto watches = std::make_shared<files::WatchState>();

  ManagedStates states;
  states.manage(state);
  states.manage(windows_state);
  states.manage(watches);
  states.manage(support::updater_of_this_build());

  // Destroyed in reverse order: the runtime waits for the work still running, which may reach the
  // shell through the app handle, before either goes.
  lv_shell::Shell shell;
  ShellAppHandle app(shell, states);
  std::shared_ptr<windows::WindowHost> window_host = std::make_shared<windows::ShellWindowHost>(shell);
  states.manage(window_host);
  std::shared_ptr<clipboard::Clipboard> board = std::make_shared<clipboard::ShellClipboard>(
      [&shell](std::function<void()> task) { return shell.post_to_ui(std::move(task)); });
  states.manage(board);
  states.manage(desktop::shell_open_panel(shell));
  states.manage(std::make_shared<capture::CaptureState>(capture::screen_grab_helper()));
  auto recording = record::system_recording_state();
  states.manage(recording);
  states.manage(std::shared_ptr<record::RecordHost>(std::make_shared<record::ShellRecordHost>(shell)));
  auto media_serving = media::start_media_serving();
  if (media_serving->server) shell.set_media_origin(media_serving->server->origin());
  states.manage(media_serving);
  Runtime runtime;
  Dispatcher dispatcher(app, states, runtime);

  shell.on_second_launch([window_host, windows_state](lv_shell::Shell&, const lv_shell::SecondLaunch& launch) {
    open_second_launch(*window_host, *windows_state, launch);
  });
  shell.register_scheme("lv", lv_scheme_handler(state, thumbs, runtime));
  if (auto root = documents::drag_root()) shell.set_drag_out_root(*root);
  shell.on_setup([state, &app, &states, windows_state](lv_shell::Shell& running) {
    return setup(running, app, state, states, *windows_state);
  });
  shell.set_command_sink(std::make_shared<DispatcherSink>(dispatcher));
  shell.on_run_event([state, window_host, windows_state](lv_shell::Shell&, lv_shell::RunEvent& event) {
    on_run_event(*state, *window_host, *windows_state, event);
  });
  shell.on_window_event([window_host, windows_state, watches, recording, &app](lv_shell::Shell&,
                                                                                const lv_shell::WindowEvent& event) {
    windows::on_window_event(window_host, windows_state, event);
    record::on_window_event(recording, window_host, event);
    files::on_window_event(*watches, event);
    // A screen plugged in or out shows when a document window next gains focus.
    if (event.kind == lv_shell::WindowEventKind::focused && !windows::is_recording_window(event.label)) {
      menu::screens_changed(app);
    }
  });
  const int status = shell.run(argc, argv);
  // The watchers' threads send through the shell, which goes before the states do.
  watches->clear();
  return finish_or_end_process(status, exit_waits(runtime, *thumbs, state->preloads), exit_grace);
}

}  // namespace

int run(int argc, char** argv) {
  const int end = run_shell(argc, argv);
  // An installed update takes over once the shell is gone and with it the single-instance name the
  // update's own start would otherwise find taken; should it not start, this run ends as it would have.
  if (auto update = support::take_restart_request()) support::restart_into(*update);
  return end;
}

}  // namespace lv_app_lib
