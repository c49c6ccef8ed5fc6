/*
 * Opens a path for reading only if it leads to a regular file, and reads from it at given offsets.
 * The object owns the descriptor: moving hands it over, and destruction closes it. The type is
 * checked on the open descriptor, so it holds for the very file that is read later.
 */
#include "lv_base/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace lv_base {
namespace {

IoError refusal(std::errc code, std::string message) {
  return {std::make_error_code(code), std::move(message)};
}

}  // namespace

std::expected<void, IoError> check_no_nul(const std::filesystem::path& path) {
  // c_str() would end at the NUL, and a shorter path than the one given would be opened.
  if (path.native().find('\0') != std::string::npos)
    return std::unexpected(refusal(std::errc::invalid_argument, "path contains a NUL byte"));
  return {};
}

std::expected<RegularFile, IoError> RegularFile::open(const std::filesystem::path& path) {
  if (auto checked = check_no_nul(path); !checked) return std::unexpected(std::move(checked.error()));
  // O_NONBLOCK: opening a named pipe with no writer would otherwise wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));
  // Owned from here on, so each error return below closes the descriptor through the destructor.
  RegularFile file(fd, 0);
  struct stat metadata {};
  if (::fstat(fd, &metadata) != 0) return std::unexpected(IoError::from_errno(errno));
  // Opening a folder read-only succeeds, so it has to be turned down here.
  if (S_ISDIR(metadata.st_mode)) return std::unexpected(IoError::from_errno(EISDIR));
  if (!S_ISREG(metadata.st_mode))
    return std::unexpected(refusal(std::errc::invalid_argument, "not a regular file"));
  file.size_ = std::uint64_t(metadata.st_size);
  return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  // Without this test, moving an object onto itself would close its own descriptor.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Loops because pread may return less than asked. A result shorter than the span means the file
// ended there; at or past the end it is 0, not an error. No file position is used or moved.
std::expected<std::size_t, IoError> RegularFile::read_at(std::uint64_t offset,
                                                         std::span<std::uint8_t> into) const {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n = ::pread(fd_, into.data() + done, into.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::from_errno(errno));
    if (n == 0) break;
    done += std::size_t(n);
  }
  return done;
}

// The path names a descriptor of this process, so it works only inside it and only while this
// object stays open.
std::filesystem::path RegularFile::reopen_path() const {
  return std::filesystem::path("/proc/self/fd") / std::to_string(fd_);
}

}  // namespace lv_base
