#pragma once
// The queue between two threads of the re-encoding: it holds a few items at most, so that a stage
// running ahead waits for the slower one instead of filling the memory with frames. The producer ends
// it with `finish` (what is queued is still taken); either side stops both with `abort`.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace lv_media::libav {

template <typename Item>
class Handoff {
 public:
  explicit Handoff(std::size_t capacity) : capacity_(capacity) {}

  // Waits for room; false once the handoff was aborted (the item is dropped).
  bool push(Item item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || items_.size() < capacity_; });
    if (aborted_) return false;
    items_.push_back(std::move(item));
    changed_.notify_all();
    return true;
  }

  // Waits for an item and moves it into `into`; false once finished and empty, or aborted.
  bool pop(Item& into) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || finished_ || !items_.empty(); });
    if (aborted_ || items_.empty()) return false;
    into = std::move(items_.front());
    items_.pop_front();
    changed_.notify_all();
    return true;
  }

  void finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }

  void abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    items_.clear();
    changed_.notify_all();
  }

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  bool finished_ = false;
  bool aborted_ = false;
};

}  // namespace lv_media::libav
