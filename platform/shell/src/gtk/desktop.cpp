#include "lv_shell/desktop.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "lv_base/regular_file.hpp"
#include "lv_shell/config.hpp"

namespace lv_shell {
namespace {

// GLib objects and errors freed at scope end.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using OwnedError = std::unique_ptr<GError, ErrorFree>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using OwnedText = std::unique_ptr<char, GFree>;

ShellError shell_error(const GError* error) { return ShellError{error ? error->message : "unknown error"}; }

// Desktop programs show icons of this size beside their names.
constexpr int icon_size = 36;

std::optional<PngBytes> png_of(GIcon* icon) {
  if (icon == nullptr || gdk_screen_get_default() == nullptr) return std::nullopt;
  Owned<GtkIconInfo> info(gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, icon_size,
                                                         GTK_ICON_LOOKUP_FORCE_SIZE));
  if (!info) return std::nullopt;
  Owned<GdkPixbuf> picture(gtk_icon_info_load_icon(info.get(), nullptr));
  if (!picture) return std::nullopt;
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(picture.get(), &buffer, &size, "png", nullptr, nullptr)) return std::nullopt;
  OwnedText owner(buffer);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
  return PngBytes(bytes, bytes + size);
}

// The session bus, unless reaching it would mean starting a bus of our own (GIO's "autolaunch" runs
// a helper program found on the search path): then there is none to talk to.
std::expected<Owned<GDBusConnection>, ShellError> session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  bool reachable = address != nullptr && *address != '\0';
  if (!reachable) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    reachable = runtime != nullptr && *runtime == '/' &&
                stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
  }
  if (!reachable) return std::unexpected(ShellError{"there is no session bus"});
  GError* failure = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
  OwnedError error(failure);
  if (bus == nullptr) return std::unexpected(shell_error(error.get()));
  return Owned<GDBusConnection>(bus);
}

// A file manager or a portal that starts on demand may take a while to come up.
constexpr int bus_call_timeout_ms = 30'000;

struct BusCall {
  std::string_view service;
  std::string_view object;
  std::string_view interface;
  std::string_view method;
};

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using OwnedVariant = std::unique_ptr<GVariant, VariantUnref>;

// Calls the method; the answer is checked to be of `answer_type` (any, when null); the error is GIO's.
std::expected<OwnedVariant, OwnedError> call(GDBusConnection* bus, const BusCall& target, GVariant* arguments,
                                             const GVariantType* answer_type = nullptr) {
  GError* failure = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, std::string(target.service).c_str(), std::string(target.object).c_str(),
      std::string(target.interface).c_str(), std::string(target.method).c_str(), arguments, answer_type,
      G_DBUS_CALL_FLAGS_NONE, bus_call_timeout_ms, nullptr, &failure);
  if (answer == nullptr) return std::unexpected(OwnedError(failure));
  return OwnedVariant(answer);
}

// An address in GIO's form for the path, relative paths taken from the working folder.
std::string file_uri(const std::filesystem::path& path) {
  Owned<GFile> file(g_file_new_for_path(path.c_str()));
  OwnedText uri(g_file_get_uri(file.get()));
  return uri.get();
}

// What the portal answers when it has no wallpaper interface, or is not there at all.
bool portal_missing(const GError* error) {
  if (error->domain != G_DBUS_ERROR) return error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND;
  switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_UNKNOWN_METHOD:
    case G_DBUS_ERROR_UNKNOWN_INTERFACE:
    case G_DBUS_ERROR_UNKNOWN_OBJECT:
    case G_DBUS_ERROR_NOT_SUPPORTED:
      return true;
    default:
      return false;
  }
}

// The portal's request object for our connection and token, as the portal names it.
std::string portal_request_path(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

// The user may be shown a dialog before the portal answers.
constexpr auto portal_answer_limit = std::chrono::seconds(60);
constexpr std::uint32_t portal_done = 0;
constexpr std::uint32_t portal_cancelled = 1;

// A portal request's Response, caught in a main context of this thread's own.
class PortalRequest {
 public:
  PortalRequest(GDBusConnection* bus, std::string expected_path)
      : bus_(bus), context_(g_main_context_new()), path_(std::move(expected_path)) {
    g_main_context_push_thread_default(context_);
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request", "Response", nullptr,
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, answered, this, nullptr);
  }
  ~PortalRequest() {
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_main_context_pop_thread_default(context_);
    // Let the unsubscription's clean-up run before the context goes.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
  }
  PortalRequest(const PortalRequest&) = delete;
  PortalRequest& operator=(const PortalRequest&) = delete;

  // The response code sent for `handle` (older portals choose their own path), or none in time.
  std::optional<std::uint32_t> wait(const std::string& handle, std::chrono::seconds limit) {
    path_ = handle;
    GSource* timer = g_timeout_source_new_seconds(static_cast<guint>(limit.count()));
    g_source_set_callback(timer, timed_out, this, nullptr);
    g_source_attach(timer, context_);
    while (!response_ && !expired_) g_main_context_iteration(context_, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    return response_;
  }

 private:
  static void answered(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*,
                       GVariant* parameters, gpointer self) {
    auto* request = static_cast<PortalRequest*>(self);
    if (request->path_ != path || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 code = 0;
    g_variant_get(parameters, "(u@a{sv})", &code, nullptr);
    request->response_ = code;
  }
  static gboolean timed_out(gpointer self) {
    static_cast<PortalRequest*>(self)->expired_ = true;
    return G_SOURCE_REMOVE;
  }

  GDBusConnection* bus_;
  GMainContext* context_;
  std::string path_;
  guint subscription_ = 0;
  std::optional<std::uint32_t> response_;
  bool expired_ = false;
};

}  // namespace

std::vector<DesktopApp> apps_for_type(const std::string& content_type, AppIcons icons) {
  // Sharing a picture with this program itself would only open it again.
  const std::string own_id = std::string(identity().identifier) + ".desktop";
  std::vector<DesktopApp> apps;
  GList* all = g_app_info_get_all_for_type(content_type.c_str());
  for (GList* item = all; item != nullptr; item = item->next) {
    auto* info = static_cast<GAppInfo*>(item->data);
    const char* id = g_app_info_get_id(info);
    const char* title = g_app_info_get_display_name(info);
    if (id == nullptr || title == nullptr || id == own_id) continue;
    apps.push_back(DesktopApp{
        id, title, icons == AppIcons::rendered ? png_of(g_app_info_get_icon(info)) : std::nullopt});
  }
  g_list_free_full(all, g_object_unref);
  return apps;
}

std::expected<std::string, ShellError> content_type_of(const std::filesystem::path& file) {
  // The first bytes are read through a descriptor checked to be a regular file: GIO's own sniffing
  // would open whatever the name leads to by then.
  auto opened = lv_base::RegularFile::open(file);
  if (!opened) return std::unexpected(ShellError{opened.error().message});
  std::array<std::uint8_t, 4096> head{};
  auto read = opened->read_at(0, head);
  if (!read) return std::unexpected(ShellError{read.error().message});
  OwnedText type(g_content_type_guess(file.filename().c_str(), head.data(), *read, nullptr));
  if (!type) return std::unexpected(ShellError{"the file's type is unknown"});
  return std::string(type.get());
}

bool is_picture_type(const std::string& content_type) {
  return g_content_type_is_a(content_type.c_str(), "image/*");
}

std::expected<void, ShellError> open_with_app(const std::string& app_id, const std::filesystem::path& file) {
  Owned<GDesktopAppInfo> app(g_desktop_app_info_new(app_id.c_str()));
  if (!app) return std::unexpected(ShellError{"no program has the id " + app_id});
  Owned<GFile> target(g_file_new_for_path(file.c_str()));
  GList files{target.get(), nullptr, nullptr};
  GdkDisplay* display = gdk_display_get_default();
  Owned<GAppLaunchContext> context(display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                           : g_app_launch_context_new());
  GError* failure = nullptr;
  const bool started = g_app_info_launch(G_APP_INFO(app.get()), &files, context.get(), &failure);
  OwnedError error(failure);
  if (!started) return std::unexpected(shell_error(error.get()));
  return {};
}

std::optional<PngBytes> folder_icon() {
  // The name GIO itself gives a plain folder.
  Owned<GIcon> icon(g_themed_icon_new("folder"));
  return png_of(icon.get());
}

std::expected<void, ShellError> open_address(const std::string& uri) {
  GError* failure = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &failure);
  OwnedError error(failure);
  if (!opened) return std::unexpected(shell_error(error.get()));
  return {};
}

std::expected<void, ShellError> open_location(const std::filesystem::path& path) {
  return open_address(file_uri(path));
}

std::expected<void, ShellError> show_in_file_manager(const std::filesystem::path& path) {
  auto bus = session_bus();
  if (!bus) return std::unexpected(std::move(bus.error()));
  const std::string uri = file_uri(path);
  const char* uris[] = {uri.c_str(), nullptr};
  auto shown = call(bus->get(),
                    {"org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                     "org.freedesktop.FileManager1", "ShowItems"},
                    g_variant_new("(^ass)", uris, ""));
  if (!shown) return std::unexpected(shell_error(shown.error().get()));
  return {};
}

std::expected<void, WallpaperError> set_wallpaper(const std::filesystem::path& picture) {
  auto bus = session_bus();
  if (!bus) return std::unexpected(WallpaperError{true, false, std::move(bus.error().message)});
  const std::string token = "lorvane" + std::to_string(g_random_int());
  // The answer comes as a signal on the request object; listening before asking means it cannot be
  // missed. Signals wait in our own context until it is run below.
  PortalRequest request(bus->get(), portal_request_path(bus->get(), token));
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "show-preview", g_variant_new_boolean(FALSE));
  g_variant_builder_add(&options, "{sv}", "set-on", g_variant_new_string("background"));
  auto asked =
      call(bus->get(),
           {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            "org.freedesktop.portal.Wallpaper", "SetWallpaperURI"},
           g_variant_new("(ssa{sv})", "", file_uri(picture).c_str(), &options), G_VARIANT_TYPE("(o)"));
  if (!asked) {
    return std::unexpected(
        WallpaperError{portal_missing(asked.error().get()), false, asked.error()->message});
  }
  const gchar* handle = nullptr;
  g_variant_get(asked->get(), "(&o)", &handle);
  const std::optional<std::uint32_t> response = request.wait(handle, portal_answer_limit);
  if (!response) return std::unexpected(WallpaperError{false, false, "the desktop portal did not answer"});
  if (*response == portal_cancelled) return std::unexpected(WallpaperError{false, true, "cancelled"});
  if (*response != portal_done) {
    return std::unexpected(WallpaperError{false, false, "the desktop portal could not set the picture"});
  }
  return {};
}

}  // namespace lv_shell
