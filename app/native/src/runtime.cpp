/*
 * Sets up two worker pools: one for blocking jobs, capped at 512 threads, and one for tasks, whose
 * cap follows the hardware.
 */
#include "lv_app_lib/runtime.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace lv_app_lib {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t max_blocking_workers = 512;
constexpr auto blocking_keep_alive = 10s;

// hardware_concurrency() may return 0 when it cannot tell; the clamp makes that 2, and 32 becomes
// 8.
std::size_t task_worker_count() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8); }

}  // namespace

Runtime::Runtime()
    : blocking_({.name_prefix = "lv-job-",
                 .max_workers = max_blocking_workers,
                 .keep_alive = std::chrono::duration_cast<std::chrono::milliseconds>(blocking_keep_alive),
                 .start_all = false}),
      tasks_({.name_prefix = "lv-task-",
              .max_workers = task_worker_count(),
              .keep_alive = std::nullopt,
              .start_all = false}) {}

}  // namespace lv_app_lib
