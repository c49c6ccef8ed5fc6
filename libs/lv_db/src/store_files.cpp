/*
 * Creates private folders and replaces files as a whole, turning errno values into DbError. New
 * contents go to a temporary file in the same folder, are flushed, and then take the final name by
 * a rename, so a reader of that name finds either the old contents or the new.
 */
#include "store_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lv_base/utf8.hpp"

namespace lv_db::recovery {

DbError io_error(int error) { return DbError::io(lv_base::IoError::from_errno(error)); }

DbError invalid_session_id(std::string_view id) {
  return DbError::invalid(fmt::format("invalid session id {}", lv_base::utf8::quoted(id)));
}

DbError invalid_image_file(std::string_view name) {
  return DbError::invalid(fmt::format("invalid image file {}", lv_base::utf8::quoted(name)));
}

namespace {

StoreResult<void> make_private_dir(const std::filesystem::path& dir) {
  // A name that already exists is not yet a failure; the checks below decide whether it can serve
  // as the folder.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(io_error(errno));
  struct stat info {};
  // lstat looks at the entry itself, so a link does not pass for a real folder and get its
  // target's mode changed.
  if (::lstat(dir.c_str(), &info) != 0) return std::unexpected(io_error(errno));
  if (S_ISDIR(info.st_mode)) {
    // mkdir's mode is cut by the umask and does nothing for a folder already there, so the mode is
    // set explicitly.
    if (::chmod(dir.c_str(), 0700) != 0) return std::unexpected(io_error(errno));
    return {};
  }
  // A link to a folder is used as it is; anything else cannot hold a session.
  struct stat target {};
  if (::stat(dir.c_str(), &target) != 0) return std::unexpected(io_error(errno));
  if (!S_ISDIR(target.st_mode)) return std::unexpected(io_error(ENOTDIR));
  return {};
}

// Closes on every path out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

StoreResult<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next round offers the
    // remaining 6.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // A signal that arrived before anything was written is no failure, so the same bytes are
      // tried again.
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  // The data must reach the disk before the caller renames the file; otherwise a power loss could
  // leave the final name on incomplete contents.
  if (::fdatasync(fd) != 0) return std::unexpected(io_error(errno));
  return {};
}

}  // namespace

StoreResult<void> make_private_dirs(const std::filesystem::path& dir) {
  // Missing parents are made private too; existing ones are not ours to change.
  std::filesystem::path parent;
  // For "/a/b/c" this tries "/", "/a" and "/a/b"; the last part is left to make_private_dir, which
  // also sets its mode.
  for (const auto& part : dir.parent_path()) {
    parent /= part;
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(io_error(errno));
  }
  return make_private_dir(dir);
}

StoreResult<void> replace_file(const std::filesystem::path& dir, std::string_view name,
                               std::span<const std::uint8_t> bytes) {
  const std::filesystem::path final_path = dir / name;
  const std::filesystem::path temp = dir / fmt::format("{}.tmp", name);
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return std::unexpected(io_error(errno));
  Descriptor file{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
  if (file.fd < 0) return std::unexpected(io_error(errno));
  auto written = write_all(file.fd, bytes);
  // The rename runs only after a complete write, and its errno is captured before the clean-up
  // unlink can change it.
  if (written && ::rename(temp.c_str(), final_path.c_str()) != 0) written = std::unexpected(io_error(errno));
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  return {};
}

}  // namespace lv_db::recovery
