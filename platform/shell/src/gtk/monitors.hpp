#pragma once
// The screens as GDK knows them, in the shell's physical pixels. UI thread only.

#include <gdk/gdk.h>

#include <vector>

#include "lv_shell/monitor.hpp"

namespace lv_shell::detail {

Monitor monitor_facts(GdkMonitor* monitor);

// The primary screen first, then the others in GDK's order.
std::vector<Monitor> all_monitors(GdkDisplay* display);

}  // namespace lv_shell::detail
