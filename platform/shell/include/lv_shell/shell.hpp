#pragma once
// The desktop shell: one GtkApplication (single instance over the session bus), windows with one
// webview each, the app's URI schemes, the page shim and the event bridge. GTK and WebKit stay
// inside; callers see these small calls.
//
// Thread rules: "any thread" calls are safe from workers; "UI thread" calls run on the thread that
// called run(); "before run" calls must happen before run() starts.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lv_shell/call.hpp"
#include "lv_shell/config.hpp"
#include "lv_shell/error.hpp"
#include "lv_shell/menu.hpp"
#include "lv_shell/monitor.hpp"
#include "lv_shell/paths.hpp"
#include "lv_shell/run_event.hpp"
#include "lv_shell/scheme.hpp"
#include "lv_shell/state_registry.hpp"
#include "lv_shell/window.hpp"
#include "lv_shell/window_event.hpp"

namespace lv_shell {

struct ShellOptions {
  // The session-bus name that makes the program single instance.
  std::string application_id{identity().identifier};
  // Create the "main" window of the configuration at start-up.
  bool create_main_window = true;
};

class Shell {
 public:
  using SetupHook = std::function<std::expected<void, ShellError>(Shell&)>;
  using RunEventHandler = std::function<void(Shell&, RunEvent&)>;
  using SecondLaunchHandler = std::function<void(Shell&, const SecondLaunch&)>;
  using WindowEventHandler = std::function<void(Shell&, const WindowEvent&)>;
  using MenuCommandHandler = std::function<void(Shell&, const std::string& id)>;

  explicit Shell(ShellOptions options = {});
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // --- before run -------------------------------------------------------------------------------
  // Runs once on the UI thread after the configured windows exist; an error ends start-up.
  void on_setup(SetupHook hook);
  void on_run_event(RunEventHandler handler);
  // A later launch of the program hands its arguments to this instance and ends.
  void on_second_launch(SecondLaunchHandler handler);
  // Every window event of every window, on the UI thread.
  void on_window_event(WindowEventHandler handler);
  // The id of every clicked menu item of the application's own (not the desktop's), on the UI thread.
  void on_menu_command(MenuCommandHandler handler);
  void set_command_sink(std::shared_ptr<CommandSink> sink);
  // Serves `scheme://localhost/...` (the lv: scheme). The scheme may be fetched by our pages.
  void register_scheme(const std::string& scheme, SchemeHandler handler);
  // Pages may drag out only files in the folders directly inside `root`; without it, none.
  void set_drag_out_root(std::filesystem::path root);

  // Runs the application until it exits; returns the exit status. In a later launch it forwards the
  // arguments to the running instance and returns at once. `--automation` lets WebDriver drive it.
  int run(int argc, char** argv);

  // --- any thread -------------------------------------------------------------------------------
  StateRegistry& state();
  // Runs `task` later on the UI thread. Fails once the application has ended.
  std::expected<void, ShellError> post_to_ui(std::function<void()> task);
  // Sends an event to the window `label` (its "here" listeners) and to every "everywhere" listener.
  // `payload_json` must be JSON text.
  std::expected<void, ShellError> emit_to(std::string_view label, std::string_view event,
                                          std::string_view payload_json);
  // Sends an event to every window.
  std::expected<void, ShellError> emit_all(std::string_view event, std::string_view payload_json);
  // Admits one file to the asset: scheme for the rest of the run.
  void admit_asset(const std::filesystem::path& file);
  // The data, cache and log folders of the program (not created).
  std::expected<std::filesystem::path, ShellError> app_dir(AppDir dir) const;
  // Sets the loopback media server's origin named by the pages' content-security policy.
  void set_media_origin(std::string origin);

  // --- UI thread --------------------------------------------------------------------------------
  std::expected<Window, ShellError> create_window(const WindowConfig& config);
  std::optional<Window> window(std::string_view label);
  std::vector<std::string> window_labels() const;
  // The attached screens, the primary one first.
  std::vector<Monitor> monitors() const;
  // Shows `bar` in every document window (replacing the last one) and binds its items' keys. The
  // desktop's own items act by themselves.
  std::expected<void, ShellError> set_menu_bar(const MenuBar& bar);
  // Replaces the entries of the shown submenu with that id, without rebuilding the bar.
  std::expected<void, ShellError> set_submenu_entries(std::string_view submenu_id,
                                                      const std::vector<MenuEntry>& entries);
  // Runs `task` on the UI thread once `delay` has passed (unless the program ended first).
  void after(std::chrono::milliseconds delay, std::function<void()> task);
  // Asks to exit: raises exit_requested, then exits unless the handler prevented it. True if exiting.
  bool request_exit(int status = 0);
  // Exits without asking: raises exit once, closes every window and ends run().
  void exit(int status = 0);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  friend class Window;
};

}  // namespace lv_shell
