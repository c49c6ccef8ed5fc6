#pragma once
// The update the last successful check found, waiting to be installed. Held in memory only: a restart
// forgets it. The lock is never held across a network wait.

#include <mutex>
#include <optional>
#include <utility>

#include "support/update_check.hpp"

namespace lv_app_lib::support {

class PendingUpdate {
 public:
  // What a successful check found, or nothing; whatever was pending before goes.
  void replace(std::optional<FoundUpdate> found) {
    std::lock_guard lock(mutex_);
    found_ = std::move(found);
  }

  // The pending update, leaving the slot empty.
  std::optional<FoundUpdate> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(found_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<FoundUpdate> found_;
};

}  // namespace lv_app_lib::support
