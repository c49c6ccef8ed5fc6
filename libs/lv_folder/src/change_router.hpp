#pragma once
// What one watcher makes of the kernel's file records: the routes each record concerns and the kind
// of change, held until the route has been quiet for the quiet period. No thread and no descriptor
// here: the watcher's thread feeds it records and asks it what is due.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lv_folder/debouncer.hpp"
#include "lv_folder/watch_route.hpp"

namespace lv_folder::watch {

class ChangeRouter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ChangeRouter(std::vector<Route> routes);
  ChangeRouter(const ChangeRouter&) = delete;  // `by_key_` points into `routes_`
  ChangeRouter& operator=(const ChangeRouter&) = delete;

  // Notes the modification time and size of the files the routes concern, so that a later attribute
  // record counts only when one of them changed. Called once the folders are watched.
  void record_present_files();

  // One kernel record: the folder its watch stands for (none when the watch is no longer in use), its
  // event mask and the name inside the folder (empty for the folder itself). A lost-records mark makes
  // every route look again.
  void handle(const std::filesystem::path* folder, std::uint32_t mask, std::string_view name,
              Clock::time_point now);

  // A folder that went and is watched again: what it holds now was made unseen, so its folder routes
  // count as created and its file routes as changed when their file is there.
  void watched_again(const std::filesystem::path& folder, Clock::time_point now);

  std::optional<Clock::time_point> earliest_deadline() const { return pending_.earliest_deadline(); }

  // The changes whose quiet period is over. A file route tells what the file is now, whatever the
  // burst did to it: "modified" while it is there, else "removed".
  std::vector<Change> take_due(Clock::time_point now);

 private:
  struct Facts {
    std::int64_t modified_ns = 0;
    std::int64_t size = 0;
    bool operator==(const Facts&) const = default;
  };
  static std::optional<Facts> facts_of(const std::filesystem::path& path);
  void remember(const std::filesystem::path& path);
  void remember_present(const Route& route);
  std::optional<Facts> known(const std::filesystem::path& path) const;

  std::vector<Route> routes_;
  std::unordered_map<std::string, const Route*> by_key_;  // a later route of a key stands for it
  std::unordered_map<std::string, Facts> facts_;  // of the files the routes concern
  Debouncer<std::string, Clock> pending_;
};

}  // namespace lv_folder::watch
