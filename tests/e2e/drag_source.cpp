// A window that offers the files named on its command line to a drag, as a file manager does: the
// whole-program tests drag from it onto Lorvane with real pointer events. It prints "accepted" once the
// window under the pointer has said it takes the drop: released before that, GTK cancels the drag, so a
// test holds the button until then, as a hand waits for the pointer to show the drop is welcome.
//     lv_drag_source FILE...

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> uris;

void offer(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  std::vector<gchar*> list;
  for (std::string& uri : uris) list.push_back(uri.data());
  list.push_back(nullptr);
  gtk_selection_data_set_uris(data, list.data());
}

void action_changed(GdkDragContext*, GdkDragAction action, gpointer) {
  if (action == 0) return;
  g_print("accepted\n");
}

void begin(GtkWidget*, GdkDragContext* context, gpointer) {
  g_signal_connect(context, "action-changed", G_CALLBACK(action_changed), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    if (gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr)) {
      uris.emplace_back(uri);
      g_free(uri);
    }
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "lv drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-begin", G_CALLBACK(begin), nullptr);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(offer), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
