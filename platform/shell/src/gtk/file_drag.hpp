#pragma once
// A drag of files to other programs, offered as file:// URIs. UI thread only.

#include <gtk/gtk.h>

#include <expected>
#include <functional>

#include "../drag_out.hpp"
#include "lv_shell/error.hpp"

namespace lv_shell::detail {

// Starts dragging `drag` on the screen of `from` with the pointer's primary button, which the user is
// expected to hold (a release drops, Escape cancels). `ended` runs once, when the drag is over.
std::expected<void, ShellError> begin_file_drag(GtkWidget* from, const FileDrag& drag,
                                                std::function<void(DragEnd)> ended);

}  // namespace lv_shell::detail
