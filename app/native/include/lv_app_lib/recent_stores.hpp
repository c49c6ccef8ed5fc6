#pragma once
// The two id-keyed stores the front end refers to by number: folder listings (kept while recently used)
// and decoded animations (kept while among the newest). Ids start at 1 and are never reused during a run.
// Values are shared and immutable once stored: a reader that obtained a share keeps it after eviction.
// Each store has its own lock and calls out of it only to drop shares.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace lv_app_lib {

// Holds at most `capacity` values; adding one more drops the least recently added or looked up.
template <class T>
class RecentlyUsedStore {
 public:
  explicit RecentlyUsedStore(std::size_t capacity) : capacity_(capacity) {}

  std::uint64_t add(std::shared_ptr<const T> value) {
    std::shared_ptr<const T> dropped;  // released after the lock
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_id_++;
    by_id_.emplace(id, Entry{std::move(value), ++clock_});
    while (by_id_.size() > capacity_) {
      auto oldest = std::min_element(by_id_.begin(), by_id_.end(), [](const auto& a, const auto& b) {
        return a.second.stamp < b.second.stamp;
      });
      dropped = std::move(oldest->second.value);
      by_id_.erase(oldest);
    }
    return id;
  }

  // Every lookup advances the use clock, also one for an id that is not held.
  std::shared_ptr<const T> get(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    ++clock_;
    auto found = by_id_.find(id);
    if (found == by_id_.end()) return nullptr;
    found->second.stamp = clock_;
    return found->second.value;
  }

 private:
  struct Entry {
    std::shared_ptr<const T> value;
    std::uint64_t stamp;  // the clock at the latest add or lookup; unique, so the smallest is the oldest
  };

  const std::size_t capacity_;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, Entry> by_id_;
  std::uint64_t next_id_ = 1;
  std::uint64_t clock_ = 0;
};

// Holds the `capacity` most recently added values; lookups do not change what is kept.
template <class T>
class NewestStore {
 public:
  explicit NewestStore(std::size_t capacity) : capacity_(capacity) {}

  std::uint64_t add(std::shared_ptr<const T> value) {
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const T>>> dropped;  // released after the lock
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_id_++;
    entries_.emplace_back(id, std::move(value));
    while (entries_.size() > capacity_) {
      dropped.push_back(std::move(entries_.front()));
      entries_.pop_front();
    }
    return id;
  }

  std::shared_ptr<const T> get(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    for (const auto& [held, value] : entries_) {
      if (held == id) return value;
    }
    return nullptr;
  }

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<std::pair<std::uint64_t, std::shared_ptr<const T>>> entries_;  // oldest first
  std::uint64_t next_id_ = 1;
};

}  // namespace lv_app_lib
