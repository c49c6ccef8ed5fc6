#pragma once
// Collapses bursts of changes per key until the key has been quiet for a while. The caller passes the
// time in, so the quiet period is tested without waiting for it.

#include <chrono>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lv_folder/watch_route.hpp"

namespace lv_folder::watch {

inline constexpr std::chrono::milliseconds quiet_period{300};

template <class Key, class Clock = std::chrono::steady_clock>
class Debouncer {
 public:
  using TimePoint = typename Clock::time_point;

  explicit Debouncer(typename Clock::duration window = quiet_period) : window_(window) {}

  // Every change restarts the key's quiet period and merges into the kind already waiting.
  void add(Key key, ChangeKind kind, TimePoint now) {
    auto [it, added] = pending_.try_emplace(std::move(key), Pending{now + window_, kind});
    if (added) return;
    it->second.deadline = now + window_;
    it->second.kind = merged(it->second.kind, kind);
  }

  std::optional<TimePoint> earliest_deadline() const {
    std::optional<TimePoint> earliest;
    for (const auto& [key, pending] : pending_)
      if (!earliest || pending.deadline < *earliest) earliest = pending.deadline;
    return earliest;
  }

  // Removes and returns the keys whose deadline is at or before `now`, in no particular order.
  std::vector<std::pair<Key, ChangeKind>> drain_due(TimePoint now) {
    std::vector<std::pair<Key, ChangeKind>> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->second.deadline <= now) {
        due.emplace_back(it->first, it->second.kind);
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
    return due;
  }

 private:
  struct Pending {
    TimePoint deadline;
    ChangeKind kind;
  };
  typename Clock::duration window_;
  std::unordered_map<Key, Pending> pending_;
};

}  // namespace lv_folder::watch
