/*
 * Runs the application from launch to exit on GTK's main loop and keeps its windows by label.
 * Shell::run strips its own flag, creates the GtkApplication and enters the loop; the startup
 * signal then leads to start_up, which makes the web context, registers the schemes, opens the
 * main window, runs the set-up hook and posts the ready event. Hooks and schemes therefore have to
 * be set before run. Exit paths meet in Shell::exit, which the exiting flag lets through once.
 * Work from other threads enters through post_to_ui, while the admitted assets and the media
 * origin have mutexes of their own.
 */
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "../dropped_files.hpp"
#include "lv_base/launch_trace.hpp"
#include "../second_launch.hpp"
#include "compat.hpp"
#include "file_drag.hpp"
#include "monitors.hpp"
#include "shell_impl.hpp"
#include "ui_thread.hpp"

namespace lv_shell {
namespace {

// Page data goes into a "webview" folder under the app's data and cache directories. Both
// directories must resolve; if either is missing, the context keeps nothing on disk. The context
// takes its own reference on the manager, so the local one is dropped.
WebKitWebContext* new_web_context(const Shell& shell) {
  auto data = shell.app_dir(AppDir::data);
  auto cache = shell.app_dir(AppDir::cache);
  WebKitWebsiteDataManager* manager = nullptr;
  if (data && cache) {
    manager = webkit_website_data_manager_new("base-data-directory", (*data / "webview").c_str(),
                                              "base-cache-directory", (*cache / "webview").c_str(), nullptr);
  } else {
    // Without a home the pages still run; their local storage just does not outlive the run.
    manager = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

// WebKit asks for a view when an automation session wants one. The main window's view is reused,
// and the window is made first if it does not exist, as when create_main_window is off. Null tells
// WebKit that no view could be had.
WebKitWebView* view_for_automation(WebKitAutomationSession*, gpointer data) {
  auto& impl = *static_cast<Shell::Impl*>(data);
  detail::AppWindow* main = impl.find_window("main");
  if (!main) {
    if (!impl.shell.create_window(main_window_config())) return nullptr;
    main = impl.find_window("main");
  }
  return main->web_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const Identity& id = identity();
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(id.product_name).c_str());
  // Parts that do not parse stay 0, so "1.2" is reported as 1.2.0, and "1.4.2-beta" as 1.4.2.
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(id.version).c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(view_for_automation), data);
}

// The source stays installed, so a second signal comes here too. It then changes nothing, because
// exit returns at once when an exit is under way.
gboolean on_exit_signal(gpointer data) {
  static_cast<Shell::Impl*>(data)->shell.exit(0);
  return G_SOURCE_CONTINUE;
}

void on_startup(GApplication*, gpointer data) { static_cast<Shell::Impl*>(data)->start_up(); }

// With G_APPLICATION_HANDLES_COMMAND_LINE the first launch arrives here as well, after startup has
// done its work. Only a launch forwarded from another process goes to the second-launch handler,
// which runs in this first process.
int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto& impl = *static_cast<Shell::Impl*>(data);
  if (g_application_command_line_get_is_remote(command_line) && impl.second_launch) {
    impl.second_launch(impl.shell, detail::second_launch_from(command_line));
  }
  return 0;
}

}  // namespace

// The order is fixed: the context must exist before schemes can be registered on it, and
// create_window refuses to work without it. The main window comes before the set-up hook, so the
// hook can already look it up.
void Shell::Impl::start_up() {
  lv_base::launch_trace::mark("toolkit started");
  // Set before anything can fail, so that run returns exit_status, and with it the 1 given to exit
  // below, instead of the loop's own status.
  started = true;
  // Keeps the loop running while no window is open, for instance before set-up has made one.
  // Shell::exit gives the hold back.
  g_application_hold(G_APPLICATION(app));
  // SIGTERM and SIGINT end the program through the same exit as quitting, so exit clean-up runs.
  g_unix_signal_add(SIGTERM, on_exit_signal, this);
  g_unix_signal_add(SIGINT, on_exit_signal, this);

  context = new_web_context(shell);
  // Automation has to be allowed on the context before the first view is made from it, and the
  // handler must be connected by the time a session starts.
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  register_schemes();

  if (options.create_main_window) {
    if (auto created = shell.create_window(main_window_config()); !created) {
      g_printerr("%s: %s\n", std::string(identity().product_name).c_str(), created.error().message.c_str());
      shell.exit(1);
      return;
    }
    lv_base::launch_trace::mark("main window made");
  }
  if (setup) {
    if (auto done = setup(shell); !done) {
      g_printerr("%s: start-up failed: %s\n", std::string(identity().product_name).c_str(),
                 done.error().message.c_str());
      shell.exit(1);
      return;
    }
  }
  // Ready once the loop turns.
  detail::post_to_main_loop([this] {
    // The set-up hook or a signal may have ended the program after this was posted; ready must not
    // follow the exit event.
    if (exiting) return;
    RunEvent ready(RunEventKind::ready);
    raise(ready);
  });
}

// The event goes by reference so that the handler can write to it; request_exit reads
// exit_prevented afterwards.
void Shell::Impl::raise(RunEvent& event) {
  if (run_event) run_event(shell, event);
}

// The pointer is borrowed from the map and is good only until the window is destroyed, so look it
// up again by label after returning to the loop.
detail::AppWindow* Shell::Impl::find_window(std::string_view label) const {
  auto found = windows.find(label);
  return found == windows.end() ? nullptr : found->second.get();
}

std::string Shell::Impl::current_policy() {
  // set_media_origin writes the origin under the same mutex, so the policy text is never built
  // from a half-written string.
  std::lock_guard lock(policy_mutex);
  return content_security_policy({std::string(site_origin()), media_origin});
}

bool Shell::Impl::is_admitted_asset(const std::string& path) {
  std::lock_guard lock(assets_mutex);
  return admitted_assets.contains(path);
}

// An event for a window that has gone is dropped without an error, since the window may close
// while the event waits in the queue.
void Shell::Impl::deliver_event(const std::string& label, const std::string& envelope) {
  if (detail::AppWindow* window = find_window(label)) window->deliver_event(envelope);
}

// Nullopt means that there is no such window; a window without a title gives an empty string.
std::optional<std::string> Shell::Impl::window_title(std::string_view label) {
  detail::AppWindow* window = find_window(label);
  if (!window) return std::nullopt;
  const char* title = gtk_window_get_title(window->gtk_window());
  return std::string(title ? title : "");
}

void Shell::Impl::set_window_title(std::string_view label, const std::string& title) {
  if (detail::AppWindow* window = find_window(label))
    gtk_window_set_title(window->gtk_window(), title.c_str());
}

std::expected<void, ShellError> Shell::Impl::act_on_window(std::string_view label, detail::WindowAction action) {
  Window window(shell, std::string(label));
  switch (action) {
    case detail::WindowAction::show: return window.show();
    case detail::WindowAction::unminimize: return window.unminimize();
    case detail::WindowAction::focus: return window.focus();
    case detail::WindowAction::enter_full_screen: return window.set_full_screen(true);
    case detail::WindowAction::leave_full_screen: return window.set_full_screen(false);
    case detail::WindowAction::start_move_drag: return window.start_move_drag();
    case detail::WindowAction::destroy:
      // The close itself happens later and its result is not reported, so a missing window has to
      // be noticed here for the caller to hear of it.
      if (!window.exists()) return std::unexpected(ShellError{"window " + window.label() + " is gone"});
      // Later, so that the page's call is answered before its view goes.
      detail::post_to_main_loop([window] { window.close(); });
      return {};
  }
  return {};
}

std::expected<void, ShellError> Shell::Impl::move_window(std::string_view label, double x, double y) {
  return Window(shell, std::string(label)).set_position(x, y);
}

std::expected<void, ShellError> Shell::Impl::size_window(std::string_view label, double width, double height) {
  return Window(shell, std::string(label)).set_size(width, height);
}

std::expected<void, ShellError> Shell::Impl::start_resize_drag(std::string_view label, ResizeEdge edge) {
  return Window(shell, std::string(label)).start_resize_drag(edge);
}

// The first query that fails ends the call with its error, so the caller gets either all three
// facts or none.
std::expected<detail::WindowFacts, ShellError> Shell::Impl::window_facts(std::string_view label) {
  Window window(shell, std::string(label));
  auto focused = window.is_focused();
  if (!focused) return std::unexpected(focused.error());
  auto full_screen = window.is_full_screen();
  if (!full_screen) return std::unexpected(full_screen.error());
  auto scale = window.scale_factor();
  if (!scale) return std::unexpected(scale.error());
  return detail::WindowFacts{*focused, *full_screen, *scale};
}

std::expected<std::optional<Monitor>, ShellError> Shell::Impl::current_monitor(std::string_view label) {
  return Window(shell, std::string(label)).current_monitor();
}

std::vector<Monitor> Shell::Impl::monitors() { return shell.monitors(); }

std::expected<void, ShellError> Shell::Impl::start_file_drag(std::string_view label, detail::FileDrag drag,
                                                             std::function<void(detail::DragEnd)> ended) {
  detail::AppWindow* window = find_window(label);
  // The drag starts from the view's widget, which needs its GDK window, so a view that is not
  // realized is treated like a missing window.
  if (!window || !gtk_widget_get_realized(GTK_WIDGET(window->web_view())))
    return std::unexpected(ShellError{"window " + std::string(label) + " is gone"});
  // One pointer, one drag.
  if (file_drag_running) return std::unexpected(ShellError{"another drag is still running"});
  auto started = detail::begin_file_drag(GTK_WIDGET(window->web_view()), drag,
                                         [this, ended = std::move(ended)](detail::DragEnd end) {
                                           // The flag is cleared before the caller's callback
                                           // runs, so the callback may start another drag.
                                           file_drag_running = false;
                                           ended(end);
                                         });
  // A drag that failed to begin leaves the flag false and does not block the next attempt.
  if (started) file_drag_running = true;
  return started;
}

std::expected<PixelPoint, ShellError> Shell::Impl::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::unexpected(ShellError{"no pointer"});
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // GDK answers in logical points; the interface speaks physical pixels, like the monitors.
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // The scale is that of the monitor under the pointer: the point 100,50 on a monitor of scale 2
  // becomes 200,100. Without a monitor the numbers pass through unchanged.
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PixelPoint{x * scale, y * scale};
}

// The window lives on with a new page, so only the routes kept for the old page are dropped.
void Shell::Impl::page_replaced(const std::string& label) {
  routes.forget_window(label);
  window_event(WindowEvent{label, WindowEventKind::page_replaced});
}

// A label no longer in the map stops after the routes are forgotten, so a repeated call raises no
// second destroyed event. Closing the last window asks for exit, which a run-event handler may
// prevent; the program then goes on without windows.
void Shell::Impl::window_destroyed(const std::string& label) {
  routes.forget_window(label);
  auto found = windows.find(label);
  if (found == windows.end()) return;
  windows.erase(found);
  // Before the exit request below, so that what the core kept for the window no longer holds it back.
  window_event(WindowEvent{label, WindowEventKind::destroyed});
  if (windows.empty() && !exiting) shell.request_exit(0);
}

void Shell::Impl::window_event(const WindowEvent& event) {
  if (window_event_handler) window_event_handler(shell, event);
}

bool Shell::Impl::hand_close_to_page(const std::string& label) { return detail::hand_close_to_page(*this, label); }

void Shell::Impl::files_dropped(const std::string& label, const std::vector<std::string>& paths) {
  (void)detail::send_event(*this, detail::file_drop_event, label, detail::file_drop_payload(paths));
}

// --- Shell -------------------------------------------------------------------------------------

Shell::Shell(ShellOptions options) : impl_(std::make_unique<Impl>(*this, std::move(options))) {}

// Windows go first because their views were made from the context and the application. After a
// normal exit the map is already empty; this also covers a Shell that was never run.
Shell::~Shell() {
  impl_->windows.clear();
  if (impl_->context) g_object_unref(impl_->context);
  if (impl_->app) g_object_unref(impl_->app);
}

// Hooks are only stored here. The set-up hook is read once, in start_up, so setting it later has
// no effect.
void Shell::on_setup(SetupHook hook) { impl_->setup = std::move(hook); }
void Shell::on_run_event(RunEventHandler handler) { impl_->run_event = std::move(handler); }
void Shell::on_second_launch(SecondLaunchHandler handler) { impl_->second_launch = std::move(handler); }
void Shell::on_window_event(WindowEventHandler handler) { impl_->window_event_handler = std::move(handler); }
void Shell::set_command_sink(std::shared_ptr<CommandSink> sink) { impl_->sink = std::move(sink); }

// Nothing is registered with WebKit yet; start_up does that, so call this before run.
void Shell::register_scheme(const std::string& scheme, SchemeHandler handler) {
  impl_->schemes.emplace_back(scheme, std::move(handler));
}

void Shell::set_drag_out_root(std::filesystem::path root) { impl_->drag_root = std::move(root); }

// Blocks until the application ends. The UI thread is marked and the backend chosen before the
// application starts, since GTK opens its display during startup.
int Shell::run(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // The flag is kept from GTK and from a first process that may receive this command line.
    // Arguments "app --automation x" are passed on as "app x"; the program name at index 0 is not
    // tested.
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) {
      impl_->automation = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  detail::mark_ui_thread();
  detail::compat::use_x11_backend();
  impl_->app = gtk_application_new(impl_->options.application_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(impl_->app, "startup", G_CALLBACK(on_startup), impl_.get());
  g_signal_connect(impl_->app, "command-line", G_CALLBACK(on_command_line), impl_.get());
  int status = g_application_run(G_APPLICATION(impl_->app), static_cast<int>(args.size()), args.data());
  // A launch that only forwarded its command line to a running first process never saw startup. It
  // raises no exit event and returns the status it got from there.
  if (impl_->started) {
    exit(impl_->exit_status);  // raises exit if the loop ended some other way
    status = impl_->exit_status;
  }
  // From here on post_to_ui refuses tasks, since no loop is left to run them.
  impl_->loop_ended = true;
  return status;
}

StateRegistry& Shell::state() { return impl_->states; }

std::expected<void, ShellError> Shell::post_to_ui(std::function<void()> task) {
  if (impl_->loop_ended) return std::unexpected(ShellError{"the application's event loop has ended"});
  detail::post_to_main_loop(std::move(task));
  return {};
}

namespace {

// Success means that the event was queued, not that a page received it. The envelope built for the
// check is thrown away and send_event gets the raw parts. Name, target and payload are copied into
// the task because the caller's views may end before it runs.
std::expected<void, ShellError> post_event(Shell& shell, Shell::Impl& impl, std::string_view event,
                                           std::optional<std::string> target, std::string_view payload_json) {
  if (!detail::is_valid_event_name(event))
    return std::unexpected(ShellError{"invalid event name `" + std::string(event) + "`"});
  // Checked now, so that the caller learns of a bad payload; delivered from the UI thread.
  if (auto envelope = detail::event_envelope(event, target, payload_json); !envelope) {
    return std::unexpected(envelope.error());
  }
  return shell.post_to_ui(
      [&impl, event = std::string(event), target = std::move(target), payload = std::string(payload_json)] {
        (void)detail::send_event(impl, event, target, payload);
      });
}

}  // namespace

std::expected<void, ShellError> Shell::emit_to(std::string_view label, std::string_view event,
                                               std::string_view payload_json) {
  return post_event(*this, *impl_, event, std::string(label), payload_json);
}

std::expected<void, ShellError> Shell::emit_all(std::string_view event, std::string_view payload_json) {
  return post_event(*this, *impl_, event, std::nullopt, payload_json);
}

// The path is stored in the lexical normal form that serve_asset also looks up: "/a/./b.png" is
// kept as "/a/b.png". Admitting a file twice changes nothing.
void Shell::admit_asset(const std::filesystem::path& file) {
  std::lock_guard lock(impl_->assets_mutex);
  impl_->admitted_assets.insert(file.lexically_normal().string());
}

std::expected<std::filesystem::path, ShellError> Shell::app_dir(AppDir dir) const {
  return resolve_app_dir(dir, identity().identifier);
}

void Shell::set_media_origin(std::string origin) {
  std::lock_guard lock(impl_->policy_mutex);
  impl_->media_origin = std::move(origin);
}

// Works only between start_up making the context and the start of exit. The label is checked
// before the AppWindow is built, because a failed insertion would come after a second window had
// already been constructed. The returned Window names its window by label, while the map owns the
// real one.
std::expected<Window, ShellError> Shell::create_window(const WindowConfig& config) {
  if (!impl_->app || !impl_->context) return std::unexpected(ShellError{"the application is not running"});
  if (impl_->exiting) return std::unexpected(ShellError{"the application is exiting"});
  if (impl_->windows.contains(config.label)) {
    return std::unexpected(ShellError{"a window labelled " + config.label + " already exists"});
  }
  detail::ViewSettings view{impl_->context, impl_->automation};
  auto [made, added_now] =
      impl_->windows.emplace(config.label, std::make_unique<detail::AppWindow>(impl_->app, *impl_, config, view));
  if (impl_->menu_bar && shows_menu_bar(config.label)) made->second->set_menu_model(impl_->menu_bar->model());
  return Window(*this, config.label);
}

std::optional<Window> Shell::window(std::string_view label) {
  if (!impl_->find_window(label)) return std::nullopt;
  return Window(*this, std::string(label));
}

std::vector<std::string> Shell::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : impl_->windows) labels.push_back(label);
  return labels;
}

std::vector<Monitor> Shell::monitors() const { return detail::all_monitors(gdk_display_get_default()); }

namespace {

gboolean run_timed_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

}  // namespace

// The task runs once on the main loop. GLib frees it through the delete callback when the source
// is removed. Once exit has begun, new tasks are dropped.
void Shell::after(std::chrono::milliseconds delay, std::function<void()> task) {
  if (impl_->exiting) return;
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_timed_task,
                     new std::function<void()>(std::move(task)),
                     [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The polite way out: a handler can prevent it, and false then tells the caller that the program
// goes on. True also covers an exit already under way.
bool Shell::request_exit(int status) {
  if (impl_->exiting) return true;
  RunEvent request(RunEventKind::exit_requested);
  impl_->raise(request);
  if (request.exit_prevented()) return false;
  exit(status);
  return true;
}

void Shell::exit(int status) {
  if (impl_->exiting) return;
  // Set before the event is raised and the windows are cleared, so that a handler calling exit, or
  // a window reporting its end, cannot start a second exit. It also stops handlers from making new
  // windows.
  impl_->exiting = true;
  impl_->exit_status = status;
  RunEvent event(RunEventKind::exit);
  impl_->raise(event);
  // The windows go while the application still exists, and after the exit event, so its handler
  // can still reach them.
  impl_->windows.clear();
  if (impl_->app) {
    g_application_release(G_APPLICATION(impl_->app));
    g_application_quit(G_APPLICATION(impl_->app));
  }
}

}  // namespace lv_shell
