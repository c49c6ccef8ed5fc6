#pragma once
// An entry inflated on a thread of its own into memory that the calling thread may read as the bytes
// arrive, so that decoding a picture overlaps its inflation instead of waiting for it to end.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "archive.hpp"

namespace lv_ora::detail {

class ArrivingEntry {
 public:
  // Starts inflating `entry` into memory of its declared size, which the caller has already charged
  // against its budget. `archive` must not be used by anyone else until `finish` has returned.
  ArrivingEntry(const Archive& archive, const Archive::Entry& entry);
  ArrivingEntry(const ArrivingEntry&) = delete;
  ArrivingEntry& operator=(const ArrivingEntry&) = delete;
  ~ArrivingEntry();

  // The memory the entry fills, front first; only the part `arrived` reports holds its bytes.
  std::span<const std::uint8_t> room() const { return {room_.get(), size_}; }

  // Waits until at least `wanted` bytes are there or no more will come; returns how many are there.
  std::size_t arrived(std::size_t wanted);

  // Waits for the end of the inflation: how many bytes the entry holds, at most its declared size, or
  // the error that ended the read (`Zip` for an entry holding more than it declares).
  std::expected<std::uint64_t, OraError> finish();

 private:
  // Reads the next piece into the room; false once the entry has ended, failed or overflowed the room,
  // with `result_` then set.
  bool read_piece(Archive::Reading& reading);
  // Makes the first `filled` bytes visible to the reader, and tells it whether more will come.
  void publish(std::size_t filled, bool ended);

  std::size_t size_;
  std::unique_ptr<std::uint8_t[]> room_;
  std::size_t written_ = 0;  // by the inflation, which alone touches it
  std::mutex lock_;
  std::condition_variable changed_;
  std::atomic<std::size_t> filled_ = 0;
  bool ended_ = false;
  std::expected<std::uint64_t, OraError> result_ = 0;
  std::exception_ptr failure_;
  std::jthread inflater_;
};

}  // namespace lv_ora::detail
