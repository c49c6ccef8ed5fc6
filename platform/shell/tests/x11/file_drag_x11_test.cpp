// Drags of files to other windows on a real X server, with the pointer and keyboard driven from
// outside by xdotool: a release over a window that takes files hands it the file's URI, Escape
// cancels, and each drag reports its end exactly once.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "file_drag.hpp"
#include "lv_test/scratch_dir.hpp"
#include "pump_until.hpp"

namespace lv_shell::detail {
namespace {

namespace fs = std::filesystem;

// Runs xdotool with `arguments` and waits for it.
void xdotool(std::vector<std::string> arguments) {
  // The pointers lead into `arguments`, which is held by value and outlives the synchronous call;
  // GLib needs the closing null to find the end.
  std::vector<gchar*> argv{const_cast<gchar*>(LV_XDOTOOL)};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  gint status = 0;
  // This blocks the thread that runs the GTK loop, so the test's windows handle none of the input
  // until the caller pumps afterwards. A null environment passes on our own, DISPLAY included.
  ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                           &status, nullptr));
  // The raw wait status is not an exit code; the check fails on a non-zero exit as well as on a
  // signal.
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr));
}

void pump_for(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  // Time is the only condition. pump_until's default bound still applies, so a span over ten
  // seconds would be cut short.
  pump_until([until] { return std::chrono::steady_clock::now() >= until; });
}

GtkWidget* window_at(int x, int y) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // With 200 x 200 windows at x 0 and x 400, the source covers x 0 to 199 and the target 400 to
  // 599. The pointer positions in the tests rely on this.
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), x, y);
  gtk_widget_show_all(window);
  return window;
}

class FileDrags : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    write_pictures();
    source_ = window_at(0, 0);
    target_ = window_at(400, 0);
    // The defaults let GTK answer the hover, ask for the data on a drop and finish the drag; the
    // handlers below only record. The target list starts empty and gains the URI types on the next
    // line.
    gtk_drag_dest_set(target_, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(target_);
    g_signal_connect(target_, "drag-data-received",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint,
                                    guint, gpointer self) {
                       gchar** uris = gtk_selection_data_get_uris(data);
                       // `uris` is null when the data holds no URIs; the loop then does nothing
                       // and g_strfreev accepts null.
                       for (gchar** uri = uris; uri && *uri; ++uri)
                         static_cast<FileDrags*>(self)->received_.emplace_back(*uri);
                       g_strfreev(uris);
                     }),
                     this);
    g_signal_connect(
        target_, "drag-motion",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer self) -> gboolean {
          static_cast<FileDrags*>(self)->hovered_ = true;
          // False does not refuse the drag here, because GTK's default motion handling has already
          // accepted it.
          return FALSE;
        }),
        this);
    ASSERT_TRUE(
        pump_until([this] { return gtk_widget_get_mapped(source_) && gtk_widget_get_mapped(target_); }));
    // Mapped is GTK's own view of the windows; the pause leaves time for them to be in place on
    // the server before the pointer is aimed at them.
    pump_for(std::chrono::milliseconds(200));
  }
  void TearDown() override {
    // Either window may be null when SetUp stopped early.
    if (source_) gtk_widget_destroy(source_);
    if (target_) gtk_widget_destroy(target_);
    // Lets the destruction go through before the next test opens windows at the same places.
    pump_for(std::chrono::milliseconds(50));
  }

  void write_pictures() {
    fs::create_directories(folder_);
    // The 40 x 30 size is what the tests later look for among the shown windows.
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 40, 30);
    // A new pixbuf's pixels are uninitialized until filled.
    gdk_pixbuf_fill(picture, 0x3366ccff);
    ASSERT_TRUE(gdk_pixbuf_save(picture, file_.c_str(), "png", nullptr, nullptr));
    ASSERT_TRUE(gdk_pixbuf_save(picture, icon_.c_str(), "png", nullptr, nullptr));
    g_object_unref(picture);
  }

  // Presses the primary button over the source window and starts the drag there, as a page does.
  void start() {
    xdotool({"mousemove", "100", "100", "mousedown", "1"});
    // xdotool returns once the press is sent; the source window must still receive it, since a
    // drag is refused when the button is not held.
    pump_for(std::chrono::milliseconds(100));
    auto started =
        begin_file_drag(source_, FileDrag{{file_}, icon_}, [this](DragEnd end) { ends_.push_back(end); });
    ASSERT_TRUE(started) << started.error().message;
    pump_for(std::chrono::milliseconds(100));
  }

  // The sizes of the windows shown besides ours: the picture under the pointer while a drag runs.
  std::vector<std::pair<int, int>> shown_icons() const {
    std::vector<std::pair<int, int>> sizes;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
      GtkWidget* window = GTK_WIDGET(item->data);
      const int width = gtk_widget_get_allocated_width(window),
                height = gtk_widget_get_allocated_height(window);
      // GTK keeps 1 x 1 helper windows of its own for drags.
      if (window == source_ || window == target_ || !gtk_widget_get_mapped(window) || width * height <= 1)
        continue;
      sizes.emplace_back(width, height);
    }
    g_list_free(windows);
    return sizes;
  }

  // Built by GLib's own escaping, as the scratch folder's path differs from run to run.
  std::string file_uri() const {
    gchar* uri = g_filename_to_uri(file_.c_str(), nullptr, nullptr);
    std::string text = uri;
    g_free(uri);
    return text;
  }

  // Declared in this order because members initialize in order: the folder's path comes from the
  // scratch directory and the files' paths from the folder.
  lv_test::ScratchDir scratch_;
  fs::path folder_ = scratch_ / "7-0-1";
  fs::path file_ = folder_ / "Screen shot #1 (50%).png";  // needs escaping in a URI
  fs::path icon_ = folder_ / ".drag-preview.png";
  GtkWidget* source_ = nullptr;
  GtkWidget* target_ = nullptr;
  std::vector<std::string> received_;
  bool hovered_ = false;
  std::vector<DragEnd> ends_;
};

TEST_F(FileDrags, AReleaseOverAWindowThatTakesFilesDropsTheFile) {
  start();
  // x 250 lies in the gap between the windows, so the pointer first leaves the source and then
  // enters the target as a separate move.
  xdotool({"mousemove", "250", "100"});
  pump_for(std::chrono::milliseconds(100));
  xdotool({"mousemove", "500", "100"});
  ASSERT_TRUE(pump_until([this] { return hovered_; }));
  pump_for(std::chrono::milliseconds(200));  // the target's answer to the hover reaches the source
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(pump_until([this] { return !ends_.empty(); }));
  // Waits on after the first end, so that a second one would show up in the comparison below.
  pump_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ends_, std::vector<DragEnd>{DragEnd::dropped});
  EXPECT_EQ(received_, std::vector<std::string>{file_uri()});
  // Pins the escaping itself: space becomes %20, # becomes %23 and % becomes %25, while the
  // parentheses stay.
  EXPECT_NE(file_uri().find("Screen%20shot%20%231%20(50%25).png"), std::string::npos);
}

TEST_F(FileDrags, EscapeCancelsTheDrag) {
  start();
  EXPECT_EQ(shown_icons(), (std::vector<std::pair<int, int>>{{40, 30}}));  // the prepared preview
  xdotool({"mousemove", "150", "120"});
  pump_for(std::chrono::milliseconds(100));
  xdotool({"key", "Escape"});
  ASSERT_TRUE(pump_until([this] { return !ends_.empty(); }));
  // The button is still down after Escape. Letting go keeps it from carrying over into the next
  // test, and must not report a second end.
  xdotool({"mouseup", "1"});
  pump_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ends_, std::vector<DragEnd>{DragEnd::cancelled});
  EXPECT_TRUE(received_.empty());
}

TEST_F(FileDrags, AReleaseOverNothingThatTakesFilesCancels) {
  // A picture too large to decode while the window waits stands back for the default icon.
  GdkPixbuf* large = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2100, 2100);
  gdk_pixbuf_fill(large, 0);
  // Replaces the small preview from SetUp and must come before start(), which hands over the same
  // path. 2100 x 2100 is 4,410,000 pixels; the low compression level keeps the writing quick.
  ASSERT_TRUE(gdk_pixbuf_save(large, icon_.c_str(), "png", nullptr, "compression", "1", nullptr));
  g_object_unref(large);
  start();
  const auto icons = shown_icons();
  ASSERT_EQ(icons.size(), 1u);
  // A width under 256 shows that the 2100-pixel picture was not used, without fixing the size of
  // the default icon.
  EXPECT_LT(icons[0].first, 256);
  // y 400 is below both windows, which end at y 199.
  xdotool({"mousemove", "150", "400"});
  pump_for(std::chrono::milliseconds(200));
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(pump_until([this] { return !ends_.empty(); }));
  EXPECT_EQ(ends_, std::vector<DragEnd>{DragEnd::cancelled});
  EXPECT_TRUE(received_.empty());
}

TEST_F(FileDrags, NoDragStartsWithoutTheButtonHeld) {
  xdotool({"mousemove", "100", "100"});
  pump_for(std::chrono::milliseconds(100));
  auto started =
      begin_file_drag(source_, FileDrag{{file_}, icon_}, [this](DragEnd end) { ends_.push_back(end); });
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, "the drag could not start: the primary button is not held");
  // Gives a callback or an icon time to turn up, so the two checks below mean more than that
  // nothing had happened yet.
  pump_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(ends_.empty());
  EXPECT_TRUE(shown_icons().empty());
}

}  // namespace
}  // namespace lv_shell::detail
