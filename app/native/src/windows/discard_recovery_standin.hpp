#pragma once
// Stand-in for the workspace persistence's recovery clean-up until that subsystem lands.

#include "lv_app_lib/app_handle.hpp"

namespace lv_app_lib::session {

// Deletes the crash-recovery sessions of this process; never fails.
void discard_own_recovery(AppHandle& app);

}  // namespace lv_app_lib::session
