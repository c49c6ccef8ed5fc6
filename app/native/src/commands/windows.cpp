/*
 * Answers the page's window commands by passing them to the windows functions or to the shared
 * WindowsState and turning the result into an Outcome. Opening a window and requesting the exit go
 * through run_on_ui, which can fail on its own before the operation's result counts. The other
 * handlers make their calls directly.
 */
#include "commands/bodies.hpp"
#include "lv_app_lib/session.hpp"
#include "windows/document_windows.hpp"
#include "windows/window_frame.hpp"

namespace lv_app_lib::commands {
namespace {

template <class T>
Outcome answer(std::expected<T, CmdError> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  // A void result has no value to convert, so success becomes null. The branch must be constexpr,
  // because Json(*result) would not compile for void.
  if constexpr (std::is_void_v<T>) {
    return Json(nullptr);
  } else {
    return Json(*result);
  }
}

}  // namespace

Outcome new_window(Context& ctx, std::shared_ptr<windows::WindowHost> host,
                   std::shared_ptr<windows::WindowsState> state, std::vector<std::string> paths) {
  // The job owns the paths and shares host and state, so it does not lean on this call's locals.
  auto opened = ctx.run_on_ui([host, state, paths = std::move(paths)] {
    return windows::open_window(*host, *state, paths);
  });
  // The result is nested: an error here means the UI job gave no answer, while an error from
  // open_window itself is unwrapped by answer below.
  if (!opened) return std::unexpected(std::move(opened.error()));
  return answer(std::move(*opened));
}

Outcome ui_ready(Context&, std::shared_ptr<windows::WindowsState> state, std::string window) {
  return Json(state->page_ready(window));
}

Outcome take_initial_paths(Context&, std::shared_ptr<windows::WindowsState> state, std::string window) {
  return Json(state->take(window));
}

Outcome set_window_dirty(Context&, std::shared_ptr<windows::WindowsState> state, std::string window,
                         std::uint32_t count) {
  state->set_dirty(window, count);
  return Json(nullptr);
}

Outcome confirm_quit(Context& ctx, AppHandle& app, std::shared_ptr<windows::WindowHost> host,
                     std::shared_ptr<windows::WindowsState> state) {
  // The confirmation is recorded and the recovery discarded before the exit is requested. Both
  // have already happened if run_on_ui then fails.
  state->confirm_quit();
  session::discard_own_recovery(app);
  auto asked = ctx.run_on_ui([host] {
    host->request_exit();
    // A placeholder value; only whether the job ran is looked at.
    return true;
  });
  if (!asked) return std::unexpected(std::move(asked.error()));
  return Json(nullptr);
}

Outcome window_frame(Context&, std::shared_ptr<windows::WindowHost> host, std::string window) {
  auto frame = windows::window_frame(*host, window);
  if (!frame) return std::unexpected(std::move(frame.error()));
  // Goes through to_json instead of answer, which would build the Json straight from the value.
  return windows::to_json(*frame);
}

Outcome set_window_frame(Context&, std::shared_ptr<windows::WindowHost> host, std::string window,
                         std::optional<double> x, std::optional<double> y, double width, double height) {
  // An absent x or y is passed on as an empty optional, while width and height are always given.
  return answer(windows::set_window_frame(*host, window, {x, y, width, height}));
}

Outcome center_window(Context&, std::shared_ptr<windows::WindowHost> host, std::string window) {
  return answer(windows::center_window(*host, window));
}

Outcome toggle_fill_screen(Context&, std::shared_ptr<windows::WindowHost> host,
                           std::shared_ptr<windows::WindowsState> state, std::string window) {
  return answer(windows::toggle_fill_screen(*host, *state, window));
}

Outcome toggle_full_screen(Context&, std::shared_ptr<windows::WindowHost> host, std::string window) {
  return answer(windows::toggle_full_screen(*host, window));
}

Outcome set_drag_faded(Context&, std::shared_ptr<windows::WindowHost> host, std::string window, bool faded) {
  // Gives no result to inspect, so the page gets null in every case.
  windows::set_drag_faded(*host, window, faded);
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
