/*
 * Shows GTK's native file chooser and message box for a window and hands the result back through a
 * callback. Window::choose_paths and Window::show_message look up the parent window by label and
 * call the two show functions, which return while the dialog is still open. Each puts the callback
 * on the heap and ties it to the dialog's "response" signal. The answer handler empties the
 * callback, runs it and then lets go of the dialog, and the stored callback is freed with the
 * signal connection.
 */
#include "file_chooser.hpp"

#include "lv_shell/window.hpp"
#include "shell_impl.hpp"

namespace lv_shell {
namespace detail {
namespace {

GtkFileChooserAction action_of(ChoiceMode mode) {
  switch (mode) {
    case ChoiceMode::open_files: return GTK_FILE_CHOOSER_ACTION_OPEN;
    case ChoiceMode::open_folder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case ChoiceMode::save: return GTK_FILE_CHOOSER_ACTION_SAVE;
  }
  // Reached only for a value outside the named modes, which then counts as opening files.
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* native = gtk_file_filter_new();
    gtk_file_filter_set_name(native, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      if (auto pattern = extension_pattern(extension)) gtk_file_filter_add_pattern(native, pattern->c_str());
    }
    gtk_file_chooser_add_filter(chooser, native);  // takes the floating reference
  }
}

// Sets the starting point from one path. Saving "/home/a/report.pdf" opens "/home/a" with
// "report.pdf" typed in; saving plain "report.pdf" sets the name and leaves the folder to GTK,
// since its directory part is just ".". In the open modes an existing directory is shown itself,
// and another absolute path shows its parent.
void propose(GtkFileChooser* chooser, ChoiceMode mode, const std::string& path) {
  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* name = g_path_get_basename(path.c_str());
  if (mode == ChoiceMode::save) {
    if (g_path_is_absolute(path.c_str())) gtk_file_chooser_set_current_folder(chooser, folder);
    gtk_file_chooser_set_current_name(chooser, name);
  } else if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (g_path_is_absolute(path.c_str())) {
    gtk_file_chooser_set_current_folder(chooser, folder);
  }
  g_free(folder);
  g_free(name);
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  // Items without a local path (a remote location) cannot be opened and are left out.
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = names; item != nullptr; item = item->next) paths.emplace_back(static_cast<char*>(item->data));
  // GTK hands over both the list and the strings in it; the paths were copied above, so both are
  // freed here.
  g_slist_free_full(names, g_free);
  return paths;
}

void chooser_answered(GtkNativeDialog* dialog, gint response, gpointer held) {
  auto& done = *static_cast<ChosenPaths*>(held);
  // Stays empty for every response but accept, so the callback sees a cancelled dialog as an empty
  // list.
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  // The callback is emptied before it runs, so a second response, even one raised from inside it,
  // finds nothing to call.
  if (done) std::exchange(done, nullptr)(std::move(paths));
  // Drops the reference from gtk_file_chooser_native_new, since a native dialog is owned by its
  // creator and not by GTK. It comes last because `done` lives in the signal connection, which
  // goes with the dialog.
  g_object_unref(dialog);
}

template <class T>
void free_held(gpointer held, GClosure*) {
  // T must be the exact type allocated at the connect call, as the pointer arrives untyped.
  delete static_cast<T*>(held);
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::info: return GTK_MESSAGE_INFO;
    case MessageKind::warning: return GTK_MESSAGE_WARNING;
    case MessageKind::error: return GTK_MESSAGE_ERROR;
  }
  return GTK_MESSAGE_INFO;
}

// Ignores the response code: the OK button and closing the window both just mean the message was
// seen.
void message_answered(GtkDialog* dialog, gint, gpointer held) {
  auto& done = *static_cast<std::function<void()>*>(held);
  if (done) std::exchange(done, nullptr)();
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void show_file_chooser(GtkWindow* parent, const FileChoice& choice, ChosenPaths done) {
  // Portal-aware: inside a sandbox or where the desktop asks for it, the desktop's own dialog shows.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(choice.title.c_str(), parent, action_of(choice.mode),
                                  choice.accept_label ? choice.accept_label->c_str() : nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Folder and save choosers take a single path even when `multiple` is set.
  gtk_file_chooser_set_select_multiple(chooser, choice.mode == ChoiceMode::open_files && choice.multiple);
  if (choice.mode == ChoiceMode::save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (choice.mode != ChoiceMode::open_folder) add_filters(chooser, choice.filters);
  if (choice.default_path) propose(chooser, choice.mode, *choice.default_path);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect_data(dialog, "response", G_CALLBACK(chooser_answered), new ChosenPaths(std::move(done)),
                        free_held<ChosenPaths>, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_message_box(GtkWindow* parent, const MessageBox& box, std::function<void()> done) {
  // The message goes in as an argument to "%s", so a percent sign in it, as in "50% done", is
  // shown and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent,
                                             GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             message_type(box.kind), GTK_BUTTONS_OK, "%s", box.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
  g_signal_connect_data(dialog, "response", G_CALLBACK(message_answered),
                        new std::function<void()>(std::move(done)), free_held<std::function<void()>>,
                        GConnectFlags{});
  gtk_widget_show(dialog);
}

}  // namespace detail

namespace {

// Gives null for a label with no window, and the dialog then opens without a parent.
GtkWindow* parent_of(const Shell::Impl& impl, const std::string& label) {
  detail::AppWindow* window = impl.find_window(label);
  return window ? window->gtk_window() : nullptr;
}

}  // namespace

void Window::choose_paths(const FileChoice& choice, ChosenPaths done) const {
  detail::show_file_chooser(parent_of(*shell_->impl_, label_), choice, std::move(done));
}

void Window::show_message(const MessageBox& box, std::function<void()> done) const {
  detail::show_message_box(parent_of(*shell_->impl_, label_), box, std::move(done));
}

}  // namespace lv_shell
