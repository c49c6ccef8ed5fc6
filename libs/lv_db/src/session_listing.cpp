/*
 * Lists the session folders under the store's root and selects from them by save time, owning
 * process or age. The directory is read afresh on each call and nothing is cached, so two listings
 * can differ. A folder whose manifest does not load is left out of the manifest listings, yet the
 * purge can still judge it by its folder time.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "lv_base/utf8.hpp"
#include "lv_db/recovery_store.hpp"

namespace lv_db::recovery {

namespace {

std::uint32_t this_process() { return static_cast<std::uint32_t>(::getpid()); }

// When the folder was last changed, for a session whose manifest cannot tell.
std::optional<std::uint64_t> folder_time_ms(const std::filesystem::path& dir) {
  struct stat info {};
  // A time before 1970 is refused, since the cast to unsigned would turn it into a huge value.
  if (::stat(dir.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return std::nullopt;
  // For example, 5 s and 250,000,000 ns give 5250.
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000;
}

}  // namespace

std::vector<std::string> RecoveryStore::session_ids() const {
  std::vector<std::string> ids;
  std::error_code ec;
  // Errors go to `ec` instead of being thrown: an unreadable root gives an empty list, and a
  // failed step ends the loop with the names gathered so far.
  for (std::filesystem::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    // is_directory follows links, so linked folders need the second test to be left out.
    if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
    std::string name = it->path().filename().native();
    // A name that the lossy conversion would change is not valid UTF-8 and is skipped.
    if (lv_base::utf8::lossy(name) == name) ids.push_back(std::move(name));
  }
  return ids;
}

std::vector<Manifest> RecoveryStore::list_sessions() const {
  std::vector<Manifest> sessions;
  for (const std::string& id : session_ids()) {
    if (auto manifest = load_manifest(id)) sessions.push_back(std::move(*manifest));
  }
  std::stable_sort(sessions.begin(), sessions.end(), [](const Manifest& a, const Manifest& b) {
    // Newest first; the id settles ties, because directory order is unspecified.
    if (a.updated_ms != b.updated_ms) return a.updated_ms > b.updated_ms;
    return a.session_id < b.session_id;
  });
  return sessions;
}

std::vector<Manifest> RecoveryStore::list_orphaned() const {
  std::vector<Manifest> orphaned;
  for (Manifest& manifest : list_sessions()) {
    if (manifest.pid != this_process() && is_orphaned(manifest)) orphaned.push_back(std::move(manifest));
  }
  return orphaned;
}

std::vector<std::string> RecoveryStore::own_session_ids() const {
  std::vector<std::string> own;
  for (Manifest& manifest : list_sessions()) {
    if (manifest.pid == this_process()) own.push_back(std::move(manifest.session_id));
  }
  return own;
}

std::vector<std::string> RecoveryStore::purge_older_than(std::uint64_t max_age_ms, std::uint64_t now) const {
  std::vector<std::string> deleted;
  for (std::string& id : session_ids()) {
    // Starting from `now` gives age 0, so a folder whose time cannot be told is kept, even with a
    // limit of 0.
    std::uint64_t updated = now;
    if (auto manifest = load_manifest(id)) {
      updated = manifest->updated_ms;
    } else if (is_session_id(id)) {
      updated = folder_time_ms(root_ / id).value_or(now);
    }
    // A time in the future counts as age 0; the unsigned subtraction would otherwise wrap to an
    // enormous age.
    const std::uint64_t age = updated > now ? 0 : now - updated;
    // The limit itself is still kept: with now 5000 and a limit of 1000, 4000 stays and 3999 goes.
    // An id is reported after its deletion succeeded.
    if (age > max_age_ms && delete_session(id)) deleted.push_back(std::move(id));
  }
  return deleted;
}

}  // namespace lv_db::recovery
