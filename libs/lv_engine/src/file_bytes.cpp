#include "file_bytes.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace lv_engine {
namespace {

std::size_t page_size() { return std::size_t(::sysconf(_SC_PAGESIZE)); }

EngineError io_error(int error) { return EngineError::io(lv_base::IoError::from_errno(error)); }

}  // namespace

std::expected<FileBytes, EngineError> FileBytes::reserve(std::uint64_t length) {
  if (length > SIZE_MAX / 2) return std::unexpected(io_error(EFBIG));
  if (length == 0) return FileBytes(nullptr, 0);
  void* data = ::mmap(nullptr, std::size_t(length), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (data == MAP_FAILED) return std::unexpected(io_error(errno));
  // A huge page would make the pages next to the bytes read look read too.
  ::madvise(data, std::size_t(length), MADV_NOHUGEPAGE);
  return FileBytes(static_cast<std::uint8_t*>(data), std::size_t(length));
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      filled_(std::exchange(other.filled_, 0)),
      ended_early_(other.ended_early_) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(data_, length_);
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    filled_ = std::exchange(other.filled_, 0);
    ended_early_ = other.ended_early_;
  }
  return *this;
}

FileBytes::~FileBytes() {
  if (data_ != nullptr) ::munmap(data_, length_);
}

std::optional<EngineError> FileBytes::read_up_to(const lv_base::RegularFile& file, std::uint64_t end) {
  const std::size_t target = std::size_t(std::min<std::uint64_t>(end, length_));
  if (ended_early_ || target <= filled_) return std::nullopt;
  // The pages the read will fill, made in one call: taking each one's fault during the copy costs more
  // than the copy itself, above all in a virtual machine.
  const std::size_t page = page_size();
  const std::size_t first_page = filled_ / page * page;
  ::madvise(data_ + first_page, target - first_page, MADV_POPULATE_WRITE);
  auto read = file.read_at(filled_, std::span(data_ + filled_, target - filled_));
  if (read) filled_ += *read;
  // Pages made for bytes the file no longer had are given back, so they cannot pass for bytes read.
  if (const std::size_t kept = (filled_ + page - 1) / page * page; kept < target)
    ::madvise(data_ + kept, target - kept, MADV_DONTNEED);
  if (!read) return EngineError::io(std::move(read.error()));
  ended_early_ = filled_ < target;
  return std::nullopt;
}

bool FileBytes::unread_part_was_read() const {
  const std::size_t page = page_size();
  const std::size_t first = (filled_ + page - 1) / page * page;
  if (first >= length_) return false;
  std::vector<unsigned char> resident((length_ - first + page - 1) / page);
  if (::mincore(data_ + first, length_ - first, resident.data()) != 0) return true;  // cannot tell: assume so
  return std::any_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
}

}  // namespace lv_engine
