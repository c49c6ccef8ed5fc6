#pragma once
// The recording bar is the only way to stop a take with the pointer: a drag that leaves it on no screen
// (past every edge, or in the gap between two monitors of different sizes) puts it back once the drag is
// over. UI thread only.

#include <memory>
#include <optional>
#include <vector>

#include "lv_shell/monitor.hpp"
#include "record/recording_state.hpp"
#include "windows/window_host.hpp"

namespace lv_app_lib::record {

// Where a bar at `bar` goes (physical pixels): none while some monitor shows at least 40 points of it
// both ways (all of a side shorter than that), else 12 points inside the nearest monitor, moved as
// little as that allows.
std::optional<lv_shell::PixelPoint> bar_brought_back(const lv_shell::PixelRect& bar,
                                                     const std::vector<lv_shell::Monitor>& monitors);

// The bar has moved: a moment after its last move, once the primary button is up, it is put back when it
// needs to be.
void bar_moved(const std::shared_ptr<RecordingState>& recording, const std::shared_ptr<windows::WindowHost>& windows);

}  // namespace lv_app_lib::record
