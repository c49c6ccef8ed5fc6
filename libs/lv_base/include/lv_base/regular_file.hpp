#pragma once
// Files named by someone else (a user, a page, a folder listing) are read only when they are regular
// files. A named pipe would block the reader forever, a device (/dev/zero, /dev/random) never ends, and
// a directory has no bytes; each is refused before a byte is read. The check is made on the open
// descriptor that is then read, so a name swapped for something else in between cannot slip through.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>

#include "lv_base/io_error.hpp"

namespace lv_base {

// Refuses a path holding a NUL byte ("path contains a NUL byte"): its C name would stop there and name
// another file. For code that hands a path to the system other than through `RegularFile`.
std::expected<void, IoError> check_no_nul(const std::filesystem::path& path);

class RegularFile {
 public:
  // Opens `path` read-only without blocking and without taking a terminal. Refuses a path with a NUL
  // byte (see `check_no_nul`), a directory ("Is a directory") and every other kind of
  // file that is not regular ("not a regular file").
  static std::expected<RegularFile, IoError> open(const std::filesystem::path& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The length the file had when it was opened.
  std::uint64_t size() const { return size_; }
  int descriptor() const { return fd_; }

  // Fills `into` from `offset` on; the count is short only where the file ends (it may have shrunk
  // since it was opened).
  std::expected<std::size_t, IoError> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const;

  // A name that opens this very file again, for libraries that insist on a path; it stays valid while
  // this object lives, whatever happens to the name the file was opened by.
  std::filesystem::path reopen_path() const;

 private:
  RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace lv_base
