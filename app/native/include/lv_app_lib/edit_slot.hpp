#pragma once
// The cancel flag of the one edit (or annotated video export) that may run at a time, and the guard that
// holds the slot for the length of one.

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>

#include "lv_app_lib/cmd_error.hpp"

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

// Holds the edit slot from a successful acquire until it is dropped, on every path out of the edit.
class EditGuard {
 public:
  // Code "busy", "another edit is still running", while another edit holds the slot.
  static std::expected<EditGuard, CmdError> acquire(EditSlot& slot);

  EditGuard(EditGuard&& other) noexcept;
  EditGuard& operator=(EditGuard&&) = delete;
  EditGuard(const EditGuard&) = delete;
  ~EditGuard();

  const std::atomic<bool>& cancel_flag() const { return *flag_; }

 private:
  EditGuard(EditSlot& slot, EditSlot::CancelFlag flag) : slot_(&slot), flag_(std::move(flag)) {}

  EditSlot* slot_;  // null once moved from
  EditSlot::CancelFlag flag_;
};

}  // namespace lv_app_lib
