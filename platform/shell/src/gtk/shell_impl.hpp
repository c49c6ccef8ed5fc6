#pragma once
// The state behind lv_shell::Shell. UI thread only unless a member says otherwise.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../event_routes.hpp"
#include "../shell_interfaces.hpp"
#include "app_window.hpp"
#include "menu_bar.hpp"
#include "lv_shell/shell.hpp"

namespace lv_shell {

// Recording windows ("rec-...") are bars and overlays, never shown with the menu bar.
inline bool shows_menu_bar(std::string_view label) { return !label.starts_with("rec-"); }

struct Shell::Impl final : detail::ShellHost, detail::WindowOwner {
  Impl(Shell& owner, ShellOptions shell_options) : shell(owner), options(std::move(shell_options)) {}

  Shell& shell;
  ShellOptions options;
  SetupHook setup;
  RunEventHandler run_event;
  SecondLaunchHandler second_launch;
  WindowEventHandler window_event_handler;
  MenuCommandHandler menu_command;
  std::unique_ptr<detail::MenuBarModel> menu_bar;
  std::shared_ptr<CommandSink> sink;
  std::vector<std::pair<std::string, SchemeHandler>> schemes;
  StateRegistry states;  // any thread

  GtkApplication* app = nullptr;
  WebKitWebContext* context = nullptr;
  bool automation = false;
  bool started = false;  // this process is the primary instance and has started up
  bool exiting = false;
  int exit_status = 0;
  std::atomic<bool> loop_ended{false};  // any thread
  std::map<std::string, std::unique_ptr<detail::AppWindow>, std::less<>> windows;
  detail::EventRoutes routes;

  std::mutex assets_mutex;
  std::set<std::string> admitted_assets;  // guarded by assets_mutex
  std::mutex policy_mutex;
  std::string media_origin;  // guarded by policy_mutex
  std::optional<std::filesystem::path> drag_root;
  bool file_drag_running = false;

  void start_up();
  // The desktop's own menu items, on the active window or on all of them (shell_menu.cpp).
  void system_item(SystemItem kind);
  detail::AppWindow* active_window() const;
  void raise(RunEvent& event);
  detail::AppWindow* find_window(std::string_view label) const;
  std::string current_policy();
  bool is_admitted_asset(const std::string& path);

  // Scheme handlers (schemes.cpp).
  void register_schemes();
  void serve_page(WebKitURISchemeRequest* request);
  void serve_ipc(WebKitURISchemeRequest* request);
  // The second half of serve_ipc, once the body is in.
  void run_ipc(WebKitURISchemeRequest* request, const std::string& command, bool shell_interface,
               const std::string& label, Headers headers, std::string body);
  void serve_asset(WebKitURISchemeRequest* request);
  // The label of the calling window, empty for a view that is not one of ours.
  std::string caller_label(WebKitURISchemeRequest* request) const;

  // detail::ShellHost
  detail::EventRoutes& event_routes() override { return routes; }
  void deliver_event(const std::string& label, const std::string& envelope) override;
  std::optional<std::string> window_title(std::string_view label) override;
  void set_window_title(std::string_view label, const std::string& title) override;
  std::expected<void, ShellError> act_on_window(std::string_view label, detail::WindowAction action) override;
  std::expected<void, ShellError> start_resize_drag(std::string_view label, ResizeEdge edge) override;
  std::expected<detail::WindowFacts, ShellError> window_facts(std::string_view label) override;
  std::expected<std::optional<Monitor>, ShellError> current_monitor(std::string_view label) override;
  std::vector<Monitor> monitors() override;
  std::optional<std::filesystem::path> drag_out_root() override { return drag_root; }
  std::expected<void, ShellError> start_file_drag(std::string_view label, detail::FileDrag drag,
                                                  std::function<void(detail::DragEnd)> ended) override;
  std::expected<PixelPoint, ShellError> cursor_position() override;
  std::expected<void, ShellError> move_window(std::string_view label, double x, double y) override;
  std::expected<void, ShellError> size_window(std::string_view label, double width, double height) override;
  void choose_paths(std::string_view label, const FileChoice& choice, ChosenPaths done) override {
    Window(shell, std::string(label)).choose_paths(choice, std::move(done));
  }
  void show_message(std::string_view label, const MessageBox& box, std::function<void()> done) override {
    Window(shell, std::string(label)).show_message(box, std::move(done));
  }

  // detail::WindowOwner
  void page_replaced(const std::string& label) override;
  void window_destroyed(const std::string& label) override;
  void window_event(const WindowEvent& event) override;
  bool hand_close_to_page(const std::string& label) override;
  void files_dropped(const std::string& label, const std::vector<std::string>& paths) override;
};

}  // namespace lv_shell
