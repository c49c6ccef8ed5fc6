/*
 * Gives the current local date and time to the second, with dots instead of colons in the time.
 */
#include "lv_capture/timestamp.hpp"

#include <chrono>

#include "lv_base/clock.hpp"

namespace lv_capture {

std::string local_timestamp() {
  return lv_base::format_local_time(std::chrono::system_clock::now(), "%Y-%m-%d at %H.%M.%S");
}

}  // namespace lv_capture
