/*
 * Runs a writer on a temporary path and, if it succeeds, syncs the result and renames it over the
 * destination. A failure in any of these steps removes the temporary file and is returned to the
 * caller.
 */
#include "temporary_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lv_media {
namespace {

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// A crash after the rename then leaves either the old file or the whole new one.
std::expected<void, EngineError> move_into_place(const std::filesystem::path& temporary,
                                                 const std::filesystem::path& destination) {
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
  // errno is saved at once because close may overwrite it. The sync has to precede the rename, or
  // the new name could outlive a crash without its data.
  const int synced = ::fdatasync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (synced != 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(synced)));
  std::error_code error;
  std::filesystem::rename(temporary, destination, error);
  if (error) return std::unexpected(EngineError::io(lv_base::IoError::from(error)));
  return {};
}

}  // namespace

std::expected<void, EngineError> write_through_temporary(const std::filesystem::path& destination,
                                                         const WriteInto& write) {
  const std::filesystem::path temporary = tmp_path(destination);
  // A leftover of an interrupted run has the same name and would make a writer that uses copy_file
  // fail.
  remove_quietly(temporary);
  std::expected<void, EngineError> written = write(temporary);
  if (written) written = move_into_place(temporary, destination);
  if (!written) remove_quietly(temporary);
  return written;
}

}  // namespace lv_media
