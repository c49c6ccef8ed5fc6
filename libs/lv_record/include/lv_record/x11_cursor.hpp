#pragma once
// The pointer size of the X display this process runs on: the themed cursors of the user's Xcursor
// theme, loaded at a size and put in place of every cursor of the same name on the server
// (XFixesChangeCursorByName), so that every program's pointer changes, not only ours.

#include <memory>

#include "lv_record/pointer.hpp"

namespace lv_record {

// None when no X display can be opened or the server lacks XFixes.
std::unique_ptr<CursorSize> x11_cursor_size();

}  // namespace lv_record
