#pragma once
// The toolkit's side of the file dialogs and messages. UI thread only.

#include <gtk/gtk.h>

#include <functional>

#include "lv_shell/file_choice.hpp"

namespace lv_shell::detail {

// Shows the dialog over `parent` (on its own when null) and returns; `done` runs once, when it closes.
void show_file_chooser(GtkWindow* parent, const FileChoice& choice, ChosenPaths done);
void show_message_box(GtkWindow* parent, const MessageBox& box, std::function<void()> done);

}  // namespace lv_shell::detail
