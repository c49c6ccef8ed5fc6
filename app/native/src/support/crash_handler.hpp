#pragma once
// The crash report: when the program dies of a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) or of an uncaught exception, the dying thread writes a short report with a backtrace to
// "last-crash.txt" in the log folder and as an error line to the log and standard output, then lets
// the failure take its course. The signal path takes no lock and allocates nothing.

#include <string>

#include "support/log_folder.hpp"

namespace lv_app_lib::support {

inline constexpr const char* crash_file_name = "last-crash.txt";

// Once per process; later calls do nothing. `folder` may be null: the report then goes to the
// standard output only. `header` is the report's first line.
void install_crash_handlers(const LogDir* folder, std::string header);

}  // namespace lv_app_lib::support
