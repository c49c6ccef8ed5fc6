#pragma once
// The crash-recovery store: one private folder per recovery session under a root folder, holding the
// session's manifest, its stored pictures ("img-{docId}.png") and its owner lock ("owner.lock").
// Manifests and pictures reach their names only by renaming a complete temporary file, so a reader in
// another process, or the next run after a crash, never finds half of one.
//
// The store keeps nothing in memory but its root and its process probe: two stores on one root behave
// as one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lv_db/error.hpp"
#include "lv_db/manifest.hpp"

namespace lv_db::recovery {

template <class T>
using StoreResult = std::expected<T, DbError>;

// Milliseconds since the Unix epoch; 0 while the clock reads earlier than the epoch.
std::uint64_t now_ms();

// "img-{picture_id}.png".
std::string image_file_name(std::uint64_t picture_id);
// 1 to 200 of ASCII letters, digits, "-", "." and "_", other than "." and "..".
bool is_session_id(std::string_view id);
// "img-", ASCII digits, ".png".
bool is_image_file_name(std::string_view name);

struct StoredImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The exclusive lock on a session's "owner.lock", held while this object lives.
class OwnerLock {
 public:
  explicit OwnerLock(int fd) : fd_(fd) {}
  OwnerLock(OwnerLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnerLock& operator=(OwnerLock&& other) noexcept;
  OwnerLock(const OwnerLock&) = delete;
  OwnerLock& operator=(const OwnerLock&) = delete;
  ~OwnerLock();

 private:
  int fd_;
};

// Asks whether a process exists: 0 when it does and may be signalled, otherwise the errno.
using ProcessProbe = int (*)(std::int32_t pid);
// kill(pid, 0).
int signal_zero(std::int32_t pid);

class RecoveryStore {
 public:
  explicit RecoveryStore(std::filesystem::path root, ProcessProbe probe = signal_zero)
      : root_(std::move(root)), probe_(probe) {}

  const std::filesystem::path& root() const { return root_; }

  // --- Folders, manifests and pictures ---------------------------------------------------------
  // Refuses an id that breaks the rule: "invalid session id {:?}". Creates nothing.
  StoreResult<std::filesystem::path> session_dir(std::string_view id) const;
  // The same, with the root and the session folder created private to the user.
  StoreResult<std::filesystem::path> ensure_session_dir(std::string_view id) const;
  StoreResult<Manifest> load_manifest(std::string_view id) const;
  // Replaces the manifest whole, then removes the pictures it no longer names.
  StoreResult<void> save_manifest(const Manifest& manifest) const;
  // Writes the picture once per id: a picture already stored is kept as it is.
  StoreResult<std::string> write_image(std::string_view id, std::uint64_t picture_id, std::uint32_t width,
                                       std::uint32_t height, const std::vector<std::uint8_t>& rgba) const;
  bool has_image(std::string_view id, std::uint64_t picture_id) const;
  StoreResult<StoredImage> read_image(std::string_view id, std::string_view file_name) const;
  // Read from the header alone.
  StoreResult<std::pair<std::uint32_t, std::uint32_t>> image_size(std::string_view id,
                                                                   std::string_view file_name) const;
  // A folder that is already gone counts as deleted.
  StoreResult<void> delete_session(std::string_view id) const;

  // --- Ownership, listing and purging ----------------------------------------------------------
  // Fails with "session {} is owned by another process" while any other handle holds the lock, also
  // one of this process.
  StoreResult<OwnerLock> acquire_owner_lock(std::string_view id) const;
  // True when no living process owns the session.
  bool is_orphaned(const Manifest& manifest) const;
  // The names of the real folders in the root (no links followed).
  std::vector<std::string> session_ids() const;
  // Every loadable manifest, most recently updated first, ties by id.
  std::vector<Manifest> list_sessions() const;
  // Sessions of other processes that have no living owner.
  std::vector<Manifest> list_orphaned() const;
  // Sessions whose manifest names this process.
  std::vector<std::string> own_session_ids() const;
  // Deletes the sessions last updated more than `max_age_ms` before `now`; the ids deleted.
  std::vector<std::string> purge_older_than(std::uint64_t max_age_ms, std::uint64_t now) const;

 private:
  StoreResult<std::vector<std::uint8_t>> read_image_file(std::string_view id, std::string_view file_name) const;

  std::filesystem::path root_;
  ProcessProbe probe_;
};

}  // namespace lv_db::recovery
