#pragma once
// The cancel flag of the one edit (or annotated video export) that may run at a time.

#include <atomic>
#include <memory>
#include <mutex>

namespace lv_app_lib {

class EditSlot {
 public:
  using CancelFlag = std::shared_ptr<std::atomic<bool>>;

  // Puts a fresh flag (false) in the slot and returns it; nullptr when another edit holds the slot.
  CancelFlag try_begin();
  // Empties the slot; the edit that began is over.
  void finish();
  // Asks the running edit, if any, to stop.
  void cancel();

 private:
  std::mutex mutex_;
  CancelFlag flag_;
};

}  // namespace lv_app_lib
