/*
 * Counts permits under a mutex: acquire blocks until one is available, and a permit's destructor
 * gives it back.
 */
#include "lv_app_lib/semaphore.hpp"

namespace lv_app_lib {

Semaphore::Permit::~Permit() {
  if (owner_ != nullptr) owner_->release();
}

Semaphore::Permit Semaphore::acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return available_ > 0; });
  --available_;
  return Permit(*this);
}

void Semaphore::release() {
  {
    std::lock_guard lock(mutex_);
    ++available_;
  }
  // Notified after unlocking, so the woken thread can take the mutex.
  freed_.notify_one();
}

}  // namespace lv_app_lib
