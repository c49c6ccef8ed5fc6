/*
 * Turns inotify records into one pending change per route. A record is classified, its path is
 * matched against the routes, and the kind is queued in the debouncer under each matching route's
 * key until `take_due` collects it. The last seen time and size of a file decide whether an
 * attribute record counts, so the files present must be recorded before records are handled:
 * without known facts, a mere permission change would pass as a modification.
 */
#include "change_router.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "inotify_events.hpp"

namespace lv_folder::watch {

namespace fs = std::filesystem;

ChangeRouter::ChangeRouter(std::vector<Route> routes) : routes_(std::move(routes)) {
  // The pointers are taken after the move and `routes_` never changes later, so they stay valid.
  for (const Route& route : routes_) by_key_.insert_or_assign(route.key, &route);
}

std::optional<ChangeRouter::Facts> ChangeRouter::facts_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  // Nanoseconds keep two writes within one second apart: 2 s and 5 ns become 2'000'000'005.
  return Facts{std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec, status.st_size};
}

void ChangeRouter::remember(const fs::path& path) {
  if (auto facts = facts_of(path)) facts_.insert_or_assign(path.string(), *facts);
  else facts_.erase(path.string());
}

std::optional<ChangeRouter::Facts> ChangeRouter::known(const fs::path& path) const {
  auto found = facts_.find(path.string());
  if (found == facts_.end()) return std::nullopt;
  return found->second;
}

void ChangeRouter::remember_present(const Route& route) {
  if (!route.is_dir) {
    remember(route.path);
    return;
  }
  std::error_code ec;
  for (fs::directory_iterator it(route.path, ec), end; !ec && it != end; it.increment(ec))
    if (route.matches(it->path())) remember(it->path());
}

void ChangeRouter::record_present_files() {
  for (const Route& route : routes_) remember_present(route);
}

void ChangeRouter::watched_again(const fs::path& folder, Clock::time_point now) {
  for (const Route& route : routes_) {
    if (watched_folder(route) != folder) continue;
    remember_present(route);
    // `remember_present` has just looked, so `known` tells whether the file is there now; a
    // missing one stays unannounced.
    if (route.is_dir) pending_.add(route.key, ChangeKind::created, now);
    else if (known(route.path)) pending_.add(route.key, ChangeKind::modified, now);
  }
}

void ChangeRouter::handle(const fs::path* folder, std::uint32_t mask, std::string_view name,
                          Clock::time_point now) {
  const Seen seen = classify(mask);
  if (seen == Seen::overflow) {
    // Records were lost: any route may have changed, so each is told to look again.
    for (const Route& route : routes_) pending_.add(route.key, ChangeKind::modified, now);
    return;
  }
  if (seen == Seen::nothing || folder == nullptr) return;
  // Joining an empty name would add a trailing slash, and the path would no longer equal the
  // folder's.
  const fs::path changed = name.empty() ? *folder : *folder / name;

  const auto concerns = [&](const Route& route) { return route.matches(changed); };
  if (std::none_of(routes_.begin(), routes_.end(), concerns)) return;
  // Read before `remember` overwrites it, or the comparison below would always find the facts
  // equal.
  const std::optional<Facts> before = known(changed);
  remember(changed);
  if (seen == Seen::attributes && before == known(changed)) return;  // permissions, owner, access time
  const ChangeKind kind = seen == Seen::created   ? ChangeKind::created
                          : seen == Seen::removed ? ChangeKind::removed
                                                  : ChangeKind::modified;
  for (const Route& route : routes_)
    if (concerns(route)) pending_.add(route.key, kind, now);
}

std::vector<Change> ChangeRouter::take_due(Clock::time_point now) {
  std::vector<Change> due;
  for (auto& [key, kind] : pending_.drain_due(now)) {
    // The lookup must come before the key is moved into the change.
    auto route = by_key_.find(key);
    if (route != by_key_.end() && !route->second->is_dir)
      kind = facts_of(route->second->path) ? ChangeKind::modified : ChangeKind::removed;
    due.push_back(Change{std::move(key), kind});
  }
  return due;
}

}  // namespace lv_folder::watch
