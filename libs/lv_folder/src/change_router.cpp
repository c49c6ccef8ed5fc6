#include "change_router.hpp"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "inotify_events.hpp"

namespace lv_folder::watch {

namespace fs = std::filesystem;

ChangeRouter::ChangeRouter(std::vector<Route> routes, std::unordered_map<int, fs::path> folders)
    : routes_(std::move(routes)), folders_(std::move(folders)) {
  for (const Route& route : routes_) by_key_.insert_or_assign(route.key, &route);
}

std::optional<ChangeRouter::Facts> ChangeRouter::facts_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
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

void ChangeRouter::record_present_files() {
  for (const Route& route : routes_) {
    if (!route.is_dir) {
      remember(route.path);
      continue;
    }
    std::error_code ec;
    for (fs::directory_iterator it(route.path, ec), end; !ec && it != end; it.increment(ec))
      if (route.matches(it->path())) remember(it->path());
  }
}

void ChangeRouter::handle(int watch, std::uint32_t mask, std::string_view name, Clock::time_point now) {
  const Seen seen = classify(mask);
  if (seen == Seen::overflow) {
    // Records were lost: any route may have changed, so each is told to look again.
    for (const Route& route : routes_) pending_.add(route.key, ChangeKind::modified, now);
    return;
  }
  auto folder = folders_.find(watch);
  if (seen == Seen::nothing || folder == folders_.end()) return;
  const fs::path changed = name.empty() ? folder->second : folder->second / name;
  // The folder itself went: records still coming from that watch no longer name anything here.
  if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) folders_.erase(folder);

  const auto concerns = [&](const Route& route) { return route.matches(changed); };
  if (std::none_of(routes_.begin(), routes_.end(), concerns)) return;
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
    auto route = by_key_.find(key);
    if (route != by_key_.end() && !route->second->is_dir)
      kind = facts_of(route->second->path) ? ChangeKind::modified : ChangeKind::removed;
    due.push_back(Change{std::move(key), kind});
  }
  return due;
}

}  // namespace lv_folder::watch
