#pragma once
// A file's bytes in a buffer as long as the file, whose pages cost memory only once something is read
// into them or out of them. A header can be parsed against the file's true length with only its start
// read in: the rest reads as zeros, and whether the parser looked there is known afterwards.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "lv_base/regular_file.hpp"
#include "lv_engine/error.hpp"

namespace lv_engine {

class FileBytes {
 public:
  // Room for `length` bytes, none of them read yet.
  static std::expected<FileBytes, EngineError> reserve(std::uint64_t length);

  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  // Reads `file` from where the last read stopped up to `end` (at most the reserved length); a file that
  // has shrunk meanwhile ends the bytes where it ends.
  std::optional<EngineError> read_up_to(const lv_base::RegularFile& file, std::uint64_t end);

  // The reserved length, the unread part reading as zeros.
  std::span<const std::uint8_t> whole() const { return {data_, length_}; }
  // The bytes read so far.
  std::span<const std::uint8_t> read() const { return {data_, filled_}; }

  // Whether anything has read the unread part (past the page that holds the last byte read).
  bool unread_part_was_read() const;

 private:
  FileBytes(std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}

  std::uint8_t* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t filled_ = 0;
  bool ended_early_ = false;  // the file ended before the end asked for
};

}  // namespace lv_engine
