#include "file_drag.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui_thread.hpp"

namespace lv_shell::detail {
namespace {

// The largest side of the picture under the pointer; the preview is smaller, but the page names it.
constexpr int drag_icon_side = 256;
constexpr std::int64_t max_icon_pixels = 2048 * 2048;

// Lives as long as its source widget: the drag's signals come to that widget.
struct RunningDrag {
  std::vector<std::string> uris;
  std::function<void(DragEnd)> ended;
  bool failed = false;
};

RunningDrag* running(GtkWidget* source) {
  return static_cast<RunningDrag*>(g_object_get_data(G_OBJECT(source), "lv-running-drag"));
}

void on_data_get(GtkWidget* source, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  std::vector<gchar*> list;
  for (std::string& uri : running(source)->uris) list.push_back(uri.data());
  list.push_back(nullptr);
  gtk_selection_data_set_uris(data, list.data());
}

gboolean on_failed(GtkWidget* source, GdkDragContext*, GtkDragResult, gpointer) {
  running(source)->failed = true;
  return TRUE;  // no animation back to the window: the page waits for the end
}

void on_end(GtkWidget* source, GdkDragContext*, gpointer) {
  RunningDrag* drag = running(source);
  if (auto ended = std::exchange(drag->ended, nullptr))
    ended(drag->failed ? DragEnd::cancelled : DragEnd::dropped);
  // GTK still holds the source while it finishes this signal.
  post_to_main_loop([source] { gtk_widget_destroy(source); });
}

std::expected<std::vector<std::string>, ShellError> file_uris(const FileDrag& drag) {
  std::vector<std::string> uris;
  for (const auto& file : drag.files) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
    if (!uri) {
      ShellError failure{std::string("the file cannot be named as a URI: ") + error->message};
      g_error_free(error);
      return std::unexpected(std::move(failure));
    }
    uris.emplace_back(uri);
    g_free(uri);
  }
  return uris;
}

void set_icon(GdkDragContext* context, const std::filesystem::path& icon) {
  // Decoded on the UI thread: a page that names a large picture as the icon gets the default one
  // instead of a frozen window.
  gint width = 0, height = 0;
  const bool small = gdk_pixbuf_get_file_info(icon.c_str(), &width, &height) &&
                     std::int64_t{width} * height <= max_icon_pixels;
  const bool fits = std::max(width, height) <= drag_icon_side;  // at_size would blow a small one up
  GdkPixbuf* picture =
      !small ? nullptr
      : fits ? gdk_pixbuf_new_from_file(icon.c_str(), nullptr)
             : gdk_pixbuf_new_from_file_at_size(icon.c_str(), drag_icon_side, drag_icon_side, nullptr);
  if (!picture) {
    gtk_drag_set_icon_default(context);
    return;
  }
  gtk_drag_set_icon_pixbuf(context, picture, gdk_pixbuf_get_width(picture) / 2,
                           gdk_pixbuf_get_height(picture) / 2);
  g_object_unref(picture);
}

bool primary_button_held(GdkScreen* screen) {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_screen_get_display(screen));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkModifierType state{};
  if (pointer) gdk_device_get_state(pointer, gdk_screen_get_root_window(screen), nullptr, &state);
  return (state & GDK_BUTTON1_MASK) != 0;
}

}  // namespace

std::expected<void, ShellError> begin_file_drag(GtkWidget* from, const FileDrag& drag,
                                                std::function<void(DragEnd)> ended) {
  // Without the button held, nothing would end the drag until the user happened to click.
  if (!primary_button_held(gtk_widget_get_screen(from)))
    return std::unexpected(ShellError{"the drag could not start: the primary button is not held"});
  auto uris = file_uris(drag);
  if (!uris) return std::unexpected(std::move(uris.error()));
  // A source of our own rather than the web view, whose engine takes the drag signals of its view for
  // its own drags.
  GtkWidget* source = gtk_invisible_new_for_screen(gtk_widget_get_screen(from));
  gtk_widget_show(source);
  g_object_set_data_full(G_OBJECT(source), "lv-running-drag",
                         new RunningDrag{std::move(*uris), std::move(ended)},
                         [](gpointer data) { delete static_cast<RunningDrag*>(data); });
  g_signal_connect(source, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(source, "drag-failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_end), nullptr);

  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  // No event: the drag takes the pointer now, at its present position.
  GdkDragContext* context =
      gtk_drag_begin_with_coordinates(source, targets, GDK_ACTION_COPY, GDK_BUTTON_PRIMARY, nullptr, -1, -1);
  gtk_target_list_unref(targets);
  if (!context) {
    gtk_widget_destroy(source);
    return std::unexpected(ShellError{"the drag could not start: the pointer is not available"});
  }
  set_icon(context, drag.icon);
  return {};
}

}  // namespace lv_shell::detail
