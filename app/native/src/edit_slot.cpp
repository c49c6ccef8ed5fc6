#include "lv_app_lib/edit_slot.hpp"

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
  if (flag_) flag_->store(true);
}

}  // namespace lv_app_lib
