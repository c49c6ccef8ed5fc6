/*
 * Ends the program after the event loop: `exit_waits` lists the worker groups, and
 * `finish_or_end_process` waits for them, then either returns normally or cuts the process short.
 */
#include "startup/exit.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <memory>

#include "support/restart.hpp"

namespace lv_app_lib {

// The waits hold references, so the runtime and both queues must outlive the returned array.
std::array<WaitUntilIdle, 4> exit_waits(Runtime& runtime, ThumbPool& thumbs,
                                        lv_engine::PreloadQueue& preloads) {
  return {
      [&runtime](auto deadline) { return runtime.tasks().wait_until_idle(deadline); },
      [&runtime](auto deadline) { return runtime.blocking().wait_until_idle(deadline); },
      [&thumbs](auto deadline) { return thumbs.wait_until_idle(deadline); },
      [&preloads](auto deadline) { return preloads.wait_until_idle(deadline); },
  };
}

int finish_or_end_process(int status, std::span<const WaitUntilIdle> workers,
                          std::chrono::milliseconds grace) {
  // One deadline covers all groups: if the first takes 3 of 5 seconds, the rest share 2. After a
  // group fails, the later ones are not asked.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  bool idle = true;
  for (const WaitUntilIdle& wait : workers) idle = idle && wait(deadline);
  if (idle) return status;
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
  // The update was installed and the user told so: it starts even though this run is cut short.
  if (auto update = support::take_restart_request()) support::restart_into(*update);
  std::_Exit(status);
}

}  // namespace lv_app_lib
