#pragma once
// The local date and time as picture titles, blank documents and recordings are named with.

#include <string>

namespace lv_capture {

// Now, in the system's time zone, as "%Y-%m-%d at %H.%M.%S" (24-hour clock): "2024-03-05 at 21.05.07".
std::string local_timestamp();

}  // namespace lv_capture
