#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "lv_db/recovery_store.hpp"
#include "store_files.hpp"

namespace lv_db::recovery {

namespace {

constexpr std::string_view lock_name = "owner.lock";

// flock, not fcntl record locks: those belong to the process, so a second handle of this very
// process would be granted the lock it must be refused.
bool take_lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// Judged by the pid alone when there is no lock file to test. EPERM: the process is there, under
// another user.
bool owner_process_gone(std::uint32_t stored_pid, ProcessProbe probe) {
  const auto pid = static_cast<std::int32_t>(stored_pid);
  if (pid <= 0) return true;
  const int error = probe(pid);
  return error != 0 && error != EPERM;
}

}  // namespace

int signal_zero(std::int32_t pid) { return ::kill(pid, 0) == 0 ? 0 : errno; }

OwnerLock& OwnerLock::operator=(OwnerLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OwnerLock::~OwnerLock() {
  if (fd_ >= 0) ::close(fd_);
}

StoreResult<OwnerLock> RecoveryStore::acquire_owner_lock(std::string_view id) const {
  auto dir = ensure_session_dir(id);
  if (!dir) return std::unexpected(dir.error());
  const std::filesystem::path path = *dir / lock_name;
  // Without waiting: a pipe left in its place must fail the call, not hang it until a reader comes.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) return std::unexpected(io_error(errno));
  OwnerLock lock(fd);
  if (take_lock(fd)) return lock;
  if (errno == EWOULDBLOCK) {
    return std::unexpected(DbError::invalid(fmt::format("session {} is owned by another process", id)));
  }
  return std::unexpected(io_error(errno));
}

bool RecoveryStore::is_orphaned(const Manifest& manifest) const {
  auto dir = session_dir(manifest.session_id);
  if (!dir) return false;
  const std::filesystem::path path = *dir / lock_name;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT && owner_process_gone(manifest.pid, probe_);
  OwnerLock probe(fd);  // closing it releases the lock if the test took it
  return take_lock(fd);
}

}  // namespace lv_db::recovery
