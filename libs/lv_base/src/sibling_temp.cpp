/*
 * Replaces a file by writing a temporary one beside it and renaming that over the destination, so
 * readers see either the old content or the whole new one. create opens the temporary file, the
 * caller writes to its stream, and commit flushes, closes and renames. If commit is not reached or
 * fails, the destructor removes the temporary file and the destination stays as it was.
 */
#include "lv_base/sibling_temp.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "lv_base/utf8.hpp"

namespace lv_base {
namespace {

constexpr int kAttempts = 16;
constexpr std::size_t kBufferBytes = 8 * 1024;

}  // namespace

// For /a/b.png with suffix ".tmp", pid 42 and 7 nanoseconds this gives /a/.b.png.42-7.tmp. It
// stays in the destination's folder because rename cannot cross file systems.
std::filesystem::path temporary_path(const std::filesystem::path& destination, std::string_view suffix,
                                     long pid, std::uint32_t nanoseconds) {
  const std::string name = utf8::lossy(destination.filename().native());
  return destination.parent_path() /
         ("." + name + "." + std::to_string(pid) + "-" + std::to_string(nanoseconds) + std::string(suffix));
}

std::uint32_t clock_nanoseconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() % 1'000'000'000);
}

std::expected<SiblingTemp, IoError> SiblingTemp::create(const std::filesystem::path& destination,
                                                        std::string_view suffix, Nanoseconds nanoseconds) {
  // Starting with EEXIST lets the loop begin; afterwards only a name already taken leads to
  // another try, with a fresh time in the name. Any other error ends the loop and is returned.
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    std::filesystem::path path = temporary_path(destination, suffix, ::getpid(), nanoseconds());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = errno;
      continue;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr || std::setvbuf(stream, nullptr, _IOFBF, kBufferBytes) != 0) {
      error = errno;
      // fclose also closes fd, so exactly one of the two may run.
      stream != nullptr ? std::fclose(stream) : ::close(fd);
      ::unlink(path.c_str());
      return std::unexpected(IoError::from_errno(error));
    }
    return SiblingTemp(stream, std::move(path), destination);
  }
  return std::unexpected(IoError::from_errno(error));
}

// The moved-from object counts as committed, so its destructor does not delete the file the new
// owner is still writing.
SiblingTemp::SiblingTemp(SiblingTemp&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      path_(std::move(other.path_)),
      destination_(std::move(other.destination_)),
      committed_(std::exchange(other.committed_, true)) {}

SiblingTemp::~SiblingTemp() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_) ::unlink(path_.c_str());
}

std::expected<void, IoError> SiblingTemp::commit() {
  // fflush passes the stream's buffer to the kernel and fdatasync passes it on to storage. Both
  // come before the rename, or a crash could leave the destination's name on incomplete data.
  if (std::fflush(stream_) != 0 || ::fdatasync(::fileno(stream_)) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  // stream_ is cleared even when fclose fails, because the stream may not be used or closed again
  // after that.
  const int closed = std::fclose(std::exchange(stream_, nullptr));
  if (closed != 0) return std::unexpected(IoError::from_errno(errno));
  if (::rename(path_.c_str(), destination_.c_str()) != 0) return std::unexpected(IoError::from_errno(errno));
  committed_ = true;
  return {};
}

std::expected<void, IoError> replace_file(const std::filesystem::path& destination, std::string_view suffix,
                                          std::span<const std::uint8_t> bytes) {
  auto file = SiblingTemp::create(destination, suffix);
  if (!file) return std::unexpected(std::move(file.error()));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file->stream()) != bytes.size()) {
    return std::unexpected(IoError::from_errno(errno));
  }
  return file->commit();
}

}  // namespace lv_base
