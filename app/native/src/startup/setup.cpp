#include "startup/setup.hpp"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <thread>

#include "lv_app_lib/startup.hpp"
#include "lv_base/json_write.hpp"
#include "lv_shell/shell.hpp"

namespace lv_app_lib {
namespace {

// The label of the window that later launches hand their paths to.
constexpr std::string_view main_window = "main";

// Builds the font set now, on a thread of its own, so that the first text drawn does not wait for the
// font scan; whoever needs the fonts first waits for this one build.
void warm_up_fonts(std::shared_ptr<AppState> state) {
  std::thread([state = std::move(state)] { state->font_set(); }).detach();
}

}  // namespace

std::expected<std::filesystem::path, lv_base::IoError> make_thumbnail_folder(
    const std::filesystem::path& cache_dir) {
  const std::filesystem::path folder = cache_dir / "thumbs";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(lv_base::IoError::from(ec));
  if (::chmod(folder.c_str(), 0700) != 0) return std::unexpected(lv_base::IoError::from_errno(errno));
  return folder;
}

std::expected<void, lv_shell::ShellError> setup(lv_shell::Shell& shell,
                                                const std::shared_ptr<AppState>& state) {
  spdlog::info("{} {} started", lv_shell::identity().product_name, lv_shell::identity().version);

  auto cache_dir = shell.app_dir(lv_shell::AppDir::cache);
  if (!cache_dir) return std::unexpected(cache_dir.error());
  // The thumbnail cache (and its prune) opens in this folder once the library browser brings it; until
  // then the cache cell stays empty and thumbnail requests are refused.
  if (auto folder = make_thumbnail_folder(*cache_dir); !folder) {
    spdlog::warn("thumbnail cache disabled: {}", folder.error().message);
  }
  warm_up_fonts(state);
  // The setups of the session, menu, shortcut, capture, recording, folder and window subsystems run
  // here, in that order, as each subsystem lands.
  return {};
}

void on_run_event(AppState& state, const lv_shell::RunEvent& event) {
  if (event.kind() == lv_shell::RunEventKind::exit) state.store.remove_derived_files();
}

void open_second_launch(lv_shell::Shell& shell, const lv_shell::SecondLaunch& launch) {
  std::vector<std::string> paths = second_launch_paths(launch.args, launch.cwd);
  auto window = shell.window(main_window);
  if (!window) return;
  // Document windows will track which page is ready and queue paths until it is; for now the paths go
  // straight to the main window's page.
  if (!paths.empty()) {
    lv_base::json::Json payload = lv_base::json::Json::object();
    payload["paths"] = paths;
    (void)shell.emit_to(main_window, "open-paths", lv_base::json::to_compact_text(payload));
  }
  window->present();
}

}  // namespace lv_app_lib
