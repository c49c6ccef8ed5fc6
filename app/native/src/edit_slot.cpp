/*
 * Lets one edit run at a time: a non-null flag_ means the slot is taken, and EditGuard frees it
 * when destroyed.
 */
#include "lv_app_lib/edit_slot.hpp"

#include <utility>

namespace lv_app_lib {

EditSlot::CancelFlag EditSlot::try_begin() {
  std::lock_guard lock(mutex_);
  if (flag_) return nullptr;
  flag_ = std::make_shared<std::atomic<bool>>(false);
  return flag_;
}

void EditSlot::finish() {
  std::lock_guard lock(mutex_);
  flag_.reset();
}

void EditSlot::cancel() {
  std::lock_guard lock(mutex_);
  // Only raises the flag shared with the running edit; the slot stays taken until finish.
  if (flag_) flag_->store(true);
}

}  // namespace lv_app_lib

namespace lv_app_lib {

std::expected<EditGuard, CmdError> EditGuard::acquire(EditSlot& slot) {
  auto flag = slot.try_begin();
  if (!flag) return std::unexpected(CmdError{ErrorCode::busy, "another edit is still running"});
  return EditGuard(slot, std::move(flag));
}

// Emptying the source's slot_ keeps its destructor from freeing a slot the new guard now holds.
EditGuard::EditGuard(EditGuard&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)), flag_(std::move(other.flag_)) {}

EditGuard::~EditGuard() {
  if (slot_ != nullptr) slot_->finish();
}

}  // namespace lv_app_lib
