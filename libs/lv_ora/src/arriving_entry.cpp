#include "arriving_entry.hpp"

#include <algorithm>

namespace lv_ora::detail {
namespace {

// The decoder asks for a few kilobytes at a time: pieces this size keep it fed without waking it for
// every one.
constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

ArrivingEntry::ArrivingEntry(const Archive& archive, const Archive::Entry& entry)
    : size_(static_cast<std::size_t>(entry.declared_size)),
      room_(std::make_unique_for_overwrite<std::uint8_t[]>(size_)) {
  auto reading = archive.open_entry(entry);
  if (!reading) {
    result_ = std::unexpected(reading.error());
    publish(0, true);
    return;
  }
  // The first piece comes on this thread: the decoder has work before the new thread is running.
  if (!read_piece(*reading)) return;
  // What the thread leaves in `result_` and `failure_` is read only after it has been joined.
  inflater_ = std::jthread([this, reading = std::move(*reading)]() mutable {
    try {
      while (read_piece(reading)) {
      }
    } catch (...) {
      failure_ = std::current_exception();
      publish(written_, true);
    }
  });
}

ArrivingEntry::~ArrivingEntry() = default;

bool ArrivingEntry::read_piece(Archive::Reading& reading) {
  // A full room still asks for one byte more: the entry must end there, or the read fails as damaged.
  std::uint8_t past = 0;
  const bool full = written_ == size_;
  const auto into =
      full ? std::span(&past, 1) : std::span(room_.get() + written_, std::min(kPiece, size_ - written_));
  const auto got = reading.read(into);
  if (!got || *got == 0 || full) {
    result_ = got ? std::expected<std::uint64_t, OraError>(written_) : std::unexpected(got.error());
    publish(written_, true);
    return false;
  }
  written_ += *got;
  publish(written_, false);
  return true;
}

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
  if (inflater_.joinable()) inflater_.join();
  if (failure_) std::rethrow_exception(failure_);
  return result_;
}

}  // namespace lv_ora::detail
