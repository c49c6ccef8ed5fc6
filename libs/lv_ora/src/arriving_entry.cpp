#include "arriving_entry.hpp"

#include <algorithm>
#include <cstring>

#include "budgeted_reader.hpp"

namespace lv_ora::detail {

ArrivingEntry::ArrivingEntry(const Archive& archive, const Archive::Entry& entry)
    : size_(static_cast<std::size_t>(entry.declared_size)),
      room_(std::make_unique_for_overwrite<std::uint8_t[]>(size_)) {
  // What the thread leaves in `result_` and `failure_` is read only after it has been joined.
  inflater_ = std::jthread([this, &archive, entry] {
    try {
      std::size_t filled = 0;
      result_ = archive.stream(entry, saturating_add(size_, 1), [&](std::span<const std::uint8_t> piece) {
        // Only the bytes past what was published are written, and the reader never looks there.
        const std::size_t taken = std::min(piece.size(), size_ - filled);
        std::memcpy(room_.get() + filled, piece.data(), taken);
        filled += taken;
        publish(filled, false);
        return std::expected<void, OraError>{};
      });
    } catch (...) {
      failure_ = std::current_exception();
    }
    publish(filled_.load(std::memory_order_relaxed), true);
  });
}

ArrivingEntry::~ArrivingEntry() = default;

void ArrivingEntry::publish(std::size_t filled, bool ended) {
  {
    // Held only to set the state, so that a reader cannot miss the wake-up between its test and its wait.
    const std::lock_guard hold(lock_);
    filled_.store(filled, std::memory_order_release);
    ended_ = ended;
  }
  changed_.notify_all();
}

std::size_t ArrivingEntry::arrived(std::size_t wanted) {
  // The decoder asks for every few kilobytes; while the inflation is ahead no lock is taken.
  if (const std::size_t filled = filled_.load(std::memory_order_acquire); filled >= wanted) return filled;
  std::unique_lock hold(lock_);
  changed_.wait(hold, [&] { return ended_ || filled_.load(std::memory_order_acquire) >= wanted; });
  return filled_.load(std::memory_order_acquire);
}

std::expected<std::uint64_t, OraError> ArrivingEntry::finish() {
  inflater_.join();
  if (failure_) std::rethrow_exception(failure_);
  return result_;
}

}  // namespace lv_ora::detail
