#pragma once
// Where the time from starting the program to its first picture goes: moments of the launch, each
// written once, as milliseconds since the kernel started the process. Any component may note a moment;
// the application hands over its log writer once the log is open, and moments noted before then are
// written at that point, in order.

#include <functional>
#include <string_view>

namespace lv_base::launch_trace {

using Writer = std::function<void(std::string_view stage, double ms_since_start)>;

// Notes `stage` the first time it is named; later calls with the same stage change nothing.
void mark(std::string_view stage);

// Writes every moment noted so far through `writer`, then each new one as it comes.
void set_writer(Writer writer);

// Milliseconds from the process's start (as the kernel records it) to now.
double ms_since_start();

}  // namespace lv_base::launch_trace
