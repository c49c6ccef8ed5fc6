#pragma once
// A cell filled at most once and never replaced. Concurrent first users wait for the one initialisation;
// later readers only load an atomic pointer. The value is held by shared ownership, so the cell can be
// declared with a type that is only forward-declared where the cell lives.

#include <atomic>
#include <memory>
#include <mutex>

namespace lv_app_lib {

template <class T>
class OnceCell {
 public:
  // The value, or nullptr while the cell is empty.
  T* get() const { return ready_.load(std::memory_order_acquire); }

  // Fills the cell with `make()` (a non-null std::shared_ptr<T>) unless it is already set, and returns
  // the value. If `make` throws, the cell stays empty and the next caller tries again.
  template <class Make>
  T& get_or_init(Make&& make) {
    if (T* ready = get()) return *ready;
    std::lock_guard lock(mutex_);
    if (T* ready = get()) return *ready;
    value_ = make();
    ready_.store(value_.get(), std::memory_order_release);
    return *value_;
  }

  // Sets the cell unless it is already set; a set cell is left unchanged. True when `value` was stored.
  bool set(std::shared_ptr<T> value) {
    bool stored = false;
    get_or_init([&] {
      stored = true;
      return std::move(value);
    });
    return stored;
  }

 private:
  std::mutex mutex_;  // held by the one initialisation; other first users wait on it
  std::shared_ptr<T> value_;
  std::atomic<T*> ready_{nullptr};
};

}  // namespace lv_app_lib
