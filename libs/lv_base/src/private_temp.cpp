/*
 * Makes sure a folder exists that belongs to the effective user and is closed to everyone else,
 * and picks where the temporary one goes. The folder is created if needed, then opened, and its
 * owner and mode are judged on that descriptor. Failures come back as an IoError, and success
 * returns the path that was passed in.
 */
#include "lv_base/private_temp.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lv_base {
namespace {

IoError refused(const std::filesystem::path& dir, std::errc code, std::string_view why) {
  return {std::make_error_code(code), fmt::format("refusing {}: {}", dir.string(), why)};
}

}  // namespace

std::expected<std::filesystem::path, IoError> ensure_private_dir(const std::filesystem::path& dir) {
  // An existing entry is no error yet: it may be a link, a file or another user's folder, which
  // the checks below sort out.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(IoError::from_errno(errno, dir.string()));
  }
  // Check and tighten through one descriptor opened without following links, so the folder cannot be
  // swapped for a link between the check and the change.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Saved first because lstat may overwrite errno.
    int error = errno;
    struct stat link {};
    // With O_DIRECTORY a link can fail as ENOTDIR too, so lstat decides which of the two messages
    // fits.
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(dir.c_str(), &link) == 0) {
      return std::unexpected(
          S_ISLNK(link.st_mode)
              ? refused(dir, std::errc::too_many_symbolic_link_levels, "it is a symbolic link")
              : refused(dir, std::errc::not_a_directory, "it is not a folder"));
    }
    return std::unexpected(IoError::from_errno(error, dir.string()));
  }
  struct stat info {};
  std::expected<std::filesystem::path, IoError> result = dir;
  if (::fstat(fd, &info) != 0) {
    result = std::unexpected(IoError::from_errno(errno, dir.string()));
  } else if (info.st_uid != ::geteuid()) {
    result = std::unexpected(refused(dir, std::errc::permission_denied, "it belongs to another user"));
  } else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    // Reached only when group or others have some access: 0755 & 077 is 055, so the mode is set to
    // 0700, while 0700 & 077 is 0 and nothing is changed.
    result = std::unexpected(IoError::from_errno(errno, dir.string()));
  }
  ::close(fd);
  return result;
}

std::expected<std::filesystem::path, IoError> private_temp_base() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset, empty or relative value falls through to a folder in /tmp named by user id, so users
  // do not collide.
  if (runtime != nullptr && runtime[0] == '/') {
    return ensure_private_dir(std::filesystem::path(runtime) / "lorvane");
  }
  return ensure_private_dir(fmt::format("/tmp/lorvane-{}", ::geteuid()));
}

}  // namespace lv_base
