#pragma once
// The end of the process once the event loop has ended. Exit clean-up (the store's derived files) has
// run by then. A job stuck in a read that never returns (a file on a hung network mount) must not keep
// the program alive, and the objects it uses must not be destroyed under it: after a bounded wait for
// the workers, the process ends without running destructors.

#include <array>
#include <chrono>
#include <functional>
#include <span>

#include "lv_app_lib/runtime.hpp"
#include "lv_app_lib/thumb_pool.hpp"
#include "lv_engine/engine_commands.hpp"

namespace lv_app_lib {

// How long the workers get to finish their jobs once the event loop has ended.
inline constexpr std::chrono::seconds exit_grace{5};

// One group of workers: waits until it has no work left or until the deadline; false when work remains.
using WaitUntilIdle = std::function<bool(std::chrono::steady_clock::time_point deadline)>;

// Every group of workers the program has, in the order they are waited for: tasks first, since they
// may still hand work to the blocking pool.
std::array<WaitUntilIdle, 4> exit_waits(Runtime& runtime, ThumbPool& thumbs,
                                        lv_engine::PreloadQueue& preloads);

// Returns `status` when every group is idle within `grace` (waited for in order); otherwise flushes
// the logs and replaces the process with an installed update when one asked for a restart, or ends it
// at once with `status`.
int finish_or_end_process(int status, std::span<const WaitUntilIdle> workers,
                          std::chrono::milliseconds grace);

}  // namespace lv_app_lib
