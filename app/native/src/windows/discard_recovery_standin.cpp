#include "windows/discard_recovery_standin.hpp"

namespace lv_app_lib::session {

// No recovery sessions exist yet, so there is nothing to delete.
void discard_own_recovery(AppHandle&) {}

}  // namespace lv_app_lib::session
