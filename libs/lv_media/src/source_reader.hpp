#pragma once
// A media file read front to back in 64 KiB steps, with skips and a rewind, for readers that pass
// over a file twice (once to learn its size and frame count, once for the pixels) without holding it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "lv_base/regular_file.hpp"
#include "lv_media/video_contract.hpp"

namespace lv_media {

class SourceReader {
 public:
  // Only a regular file: a named pipe or a device is refused before a byte is read.
  static std::expected<SourceReader, EngineError> open(const std::filesystem::path& path);

  // Fills `into` as far as the file goes; the count is short only at the end or after a read error.
  std::size_t read(std::span<std::uint8_t> into);
  // Passes over `count` bytes; false when the file ends first.
  bool skip(std::uint64_t count);
  void rewind();
  std::uint64_t size() const { return file_.size(); }
  // How many bytes have been read or passed over.
  std::uint64_t position() const { return next_offset_ - (end_ - begin_); }
  // `length` bytes from `offset`, wherever the reader stands; fewer where the file ends.
  std::expected<std::vector<std::uint8_t>, EngineError> read_range(std::uint64_t offset, std::uint64_t length) const;
  // The read error that cut a read short, if any.
  const std::optional<lv_base::IoError>& failure() const { return failure_; }

 private:
  explicit SourceReader(lv_base::RegularFile file) : file_(std::move(file)), buffer_(std::size_t{1} << 16) {}
  bool refill();

  lv_base::RegularFile file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t next_offset_ = 0;  // where the file is read next
  std::optional<lv_base::IoError> failure_;
};

}  // namespace lv_media
