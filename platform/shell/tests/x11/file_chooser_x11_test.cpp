// The toolkit's file dialog and message box on a real X server, answered from inside the test the way
// the dialog's own buttons answer: what is chosen comes back as paths, a cancel as nothing, and the
// extension filters match names whatever the case of their letters.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "file_chooser.hpp"
#include "lv_test/scratch_dir.hpp"
#include "pump_until.hpp"

namespace lv_shell::detail {
namespace {

// The shown toplevel of that type, or null.
GtkWidget* shown_dialog(GType type) {
  // The walk does not stop at a match, so of several shown dialogs the last in GTK's list wins.
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    auto* widget = static_cast<GtkWidget*>(item->data);
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) && gtk_widget_get_visible(widget)) found = widget;
  }
  // Frees the list alone; the windows in it stay GTK's.
  g_list_free(windows);
  return found;
}

bool filter_takes(GtkFileFilter* filter, const char* name) {
  // Only the display name is filled in, and `contains` tells GTK so; the answer rests on the name,
  // with no file behind it.
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unlike gtk_init, the check returns false without a display instead of ending the process, so
    // the test fails with a message.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    std::ofstream(dir / "Shot.PNG") << "png";
  }

  // Shows the open dialog and waits for the toolkit's dialog to appear.
  GtkFileChooser* open_dialog(const FileChoice& choice) {
    // Each call of the callback adds one entry, so the length of `answers` counts the answers and
    // an entry's length counts its paths.
    show_file_chooser(nullptr, choice, [this](std::vector<std::string> paths) { answers.push_back(std::move(paths)); });
    GtkWidget* dialog = nullptr;
    // The condition also stores the window it finds. A timeout is recorded here but does not end
    // the test, so callers must check for null.
    EXPECT_TRUE(pump_until([&] { return (dialog = shown_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
    return dialog ? GTK_FILE_CHOOSER(dialog) : nullptr;
  }

  lv_test::ScratchDir dir;
  std::vector<std::vector<std::string>> answers;
};

TEST_F(Dialogs, TheChosenFileComesBackAndTheFiltersIgnoreLetterCase) {
  FileChoice choice;
  choice.multiple = true;
  choice.title = "Open";
  choice.filters = {{"Pictures", {"png", "jpg"}}};
  choice.default_path = dir.path().string();
  GtkFileChooser* chooser = open_dialog(choice);
  ASSERT_NE(chooser, nullptr);

  GSList* filters = gtk_file_chooser_list_filters(chooser);
  ASSERT_EQ(g_slist_length(filters), 1u);
  auto* filter = static_cast<GtkFileFilter*>(filters->data);
  // The list is the caller's to free, but the filters belong to the chooser, so `filter` stays
  // valid while the dialog lives.
  g_slist_free(filters);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Pictures");
  for (const char* shown : {"a.png", "Shot.PNG", "b.JpG"}) EXPECT_TRUE(filter_takes(filter, shown)) << shown;
  // A bare "png" has no dot before the extension, and in "a.png.txt" the extension is not at the
  // end.
  for (const char* hidden : {"a.pdf", "png", "a.png.txt"}) EXPECT_FALSE(filter_takes(filter, hidden)) << hidden;

  const std::string file = (dir / "Shot.PNG").string();
  // The chooser reads its folder asynchronously, so a selection made too early may not show yet.
  // Each round selects again until the chooser reports a file; the returned names are allocated
  // copies, freed along with their list.
  ASSERT_TRUE(pump_until([&] {
    gtk_file_chooser_select_filename(chooser, file.c_str());
    GSList* chosen = gtk_file_chooser_get_filenames(chooser);
    const bool selected = chosen != nullptr;
    g_slist_free_full(chosen, g_free);
    return selected;
  }));
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(pump_until([&] { return !answers.empty(); }));
  // One answer with one path: a second call of the callback would add an outer entry and fail the
  // comparison.
  EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{file}}));
}

TEST_F(Dialogs, ACancelledDialogAnswersNothingOnce) {
  GtkFileChooser* chooser = open_dialog(FileChoice{});
  ASSERT_NE(chooser, nullptr);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(pump_until([&] { return !answers.empty(); }));
  // One entry that is itself empty: the callback ran once and brought no paths, which differs from
  // never having run.
  EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{}}));
}

TEST_F(Dialogs, AMessageAnswersWhenClosed) {
  int closed = 0;
  show_message_box(nullptr, {"Lorvane", "The export is done.", MessageKind::warning}, [&closed] { ++closed; });
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(pump_until([&] { return (dialog = shown_dialog(GTK_TYPE_MESSAGE_DIALOG)) != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Lorvane");
  gchar* text = nullptr;
  // Starts as a type the test does not expect, so a property that was not read cannot pass for a
  // warning.
  GtkMessageType type = GTK_MESSAGE_OTHER;
  // g_object_get hands out a copy of the text, hence the g_free below.
  g_object_get(dialog, "text", &text, "message-type", &type, nullptr);
  EXPECT_STREQ(text, "The export is done.");
  EXPECT_EQ(type, GTK_MESSAGE_WARNING);
  g_free(text);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  ASSERT_TRUE(pump_until([&] { return closed == 1; }));
  // By the time the answer arrives the box must be off the screen, not merely answered.
  EXPECT_EQ(shown_dialog(GTK_TYPE_MESSAGE_DIALOG), nullptr);
}

}  // namespace
}  // namespace lv_shell::detail
