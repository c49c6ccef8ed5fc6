#include "lv_shell/desktop.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <sys/stat.h>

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

// Calls the method and drops its answer; the error is GIO's.
std::expected<void, OwnedError> call(GDBusConnection* bus, const BusCall& target, GVariant* arguments) {
  GError* failure = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, std::string(target.service).c_str(), std::string(target.object).c_str(),
      std::string(target.interface).c_str(), std::string(target.method).c_str(), arguments, nullptr,
      G_DBUS_CALL_FLAGS_NONE, bus_call_timeout_ms, nullptr, &failure);
  if (answer == nullptr) return std::unexpected(OwnedError(failure));
  g_variant_unref(answer);
  return {};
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

}  // namespace

std::vector<DesktopApp> apps_for_type(const std::string& content_type) {
  // Sharing a picture with this program itself would only open it again.
  const std::string own_id = std::string(identity().identifier) + ".desktop";
  std::vector<DesktopApp> apps;
  GList* all = g_app_info_get_all_for_type(content_type.c_str());
  for (GList* item = all; item != nullptr; item = item->next) {
    auto* info = static_cast<GAppInfo*>(item->data);
    const char* id = g_app_info_get_id(info);
    const char* title = g_app_info_get_display_name(info);
    if (id == nullptr || title == nullptr || id == own_id) continue;
    apps.push_back(DesktopApp{id, title, png_of(g_app_info_get_icon(info))});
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

std::optional<PngBytes> file_icon(const std::filesystem::path& path) {
  Owned<GFile> file(g_file_new_for_path(path.c_str()));
  Owned<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE,
                                          nullptr, nullptr));
  if (!info) return std::nullopt;
  return png_of(g_file_info_get_icon(info.get()));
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
  if (!bus) return std::unexpected(WallpaperError{true, std::move(bus.error().message)});
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "show-preview", g_variant_new_boolean(FALSE));
  g_variant_builder_add(&options, "{sv}", "set-on", g_variant_new_string("background"));
  auto set = call(bus->get(),
                  {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                   "org.freedesktop.portal.Wallpaper", "SetWallpaperURI"},
                  g_variant_new("(ssa{sv})", "", file_uri(picture).c_str(), &options));
  if (!set) return std::unexpected(WallpaperError{portal_missing(set.error().get()), set.error()->message});
  return {};
}

}  // namespace lv_shell
