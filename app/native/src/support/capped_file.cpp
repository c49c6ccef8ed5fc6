/*
 * Holds a log file to a cap by counting the appended bytes in memory. Opening seeds the count from
 * the file's size, each complete write adds to it, and a line that does not fit unlinks the file
 * first.
 */
#include "support/capped_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/log_folder.hpp"

namespace lv_app_lib::support {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    // Zero counts as refusal too, or the loop could spin without progress.
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

CappedFile::CappedFile(int folder_fd, std::string name, std::uint64_t cap)
    : folder_(folder_fd), name_(std::move(name)), cap_(cap) {
  open();
  if (fd_ >= 0 && size_ >= cap_) start_afresh();
}

CappedFile::~CappedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void CappedFile::open() {
  auto opened = open_in_folder(folder_, name_.c_str(), O_WRONLY | O_APPEND | O_CREAT);
  if (!opened) return;
  fd_ = *opened;
  struct stat info{};
  size_ = ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

void CappedFile::start_afresh() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlinkat(folder_, name_.c_str(), 0);
  open();
  size_ = 0;
}

void CappedFile::write(std::string_view line) {
  if (fd_ < 0) open();
  // With cap 100 and size 90, a 10-byte line still fits and 11 bytes start afresh. An empty file
  // takes even an oversized line.
  if (size_ != 0 && size_ + line.size() > cap_) start_afresh();
  if (fd_ < 0) return;
  if (write_all(fd_, line)) size_ += line.size();
}

}  // namespace lv_app_lib::support
