/*
 * Opens the log folder and the files in it, checking each through its descriptor after opening, so
 * the check and later use concern the same object. One folder is published for the process through
 * an atomic pointer and is not freed afterwards, so readers may keep the pointer without a lock.
 */
#include "support/log_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace lv_app_lib::support {
namespace {

std::atomic<const LogDir*> remembered{nullptr};

}  // namespace

std::expected<int, lv_base::IoError> open_private_folder(const std::filesystem::path& path) {
  std::error_code ec;
  // An error here is dropped because the mkdir below then fails and reports it.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // EEXIST says nothing about what stands there; the open and the checks below decide that.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(lv_base::IoError::from_errno(errno, path.native()));
  }
  // O_NOFOLLOW refuses a symbolic link in the last place; O_DIRECTORY refuses a file or a FIFO there.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(lv_base::IoError::from_errno(errno, path.native()));
  struct stat info{};
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
    ::close(fd);
    return std::unexpected(lv_base::IoError::from_errno(EPERM, path.native()));
  }
  if ((info.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) {
    // Saved because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return std::unexpected(lv_base::IoError::from_errno(error, path.native()));
  }
  return fd;
}

const LogDir* log_dir() { return remembered.load(std::memory_order_acquire); }

void remember_log_dir(LogDir folder) {
  const auto* fresh = new LogDir(std::move(folder));
  const LogDir* none = nullptr;
  // Publishes the finished LogDir to readers; whoever comes second closes its own descriptor and
  // leaves the stored folder alone.
  if (!remembered.compare_exchange_strong(none, fresh, std::memory_order_acq_rel)) {
    ::close(fresh->fd);
    delete fresh;
  }
}

std::expected<int, lv_base::IoError> open_in_folder(int folder, const char* name, int flags) {
  // O_NONBLOCK: a FIFO planted under the name must not hang the open.
  const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return std::unexpected(lv_base::IoError::from_errno(errno, name));
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(lv_base::IoError::from_errno(EINVAL, name));
  }
  // Tightens a file that existed with other permissions; unlike for the folder, failure is
  // tolerated.
  if ((info.st_mode & 0777) != 0600) (void)::fchmod(fd, 0600);
  return fd;
}

}  // namespace lv_app_lib::support
