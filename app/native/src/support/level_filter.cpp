/*
 * Finds a target's level by looking its name up and then cutting it back one "::" segment at a
 * time.
 */
#include "support/level_filter.hpp"

#include <algorithm>

namespace lv_app_lib::support {

LevelFilter::LevelFilter(Level fallback, std::vector<std::pair<std::string, Level>> per_target)
    : fallback_(fallback), per_target_(std::move(per_target)) {}

LevelFilter::Level LevelFilter::level_for(std::string_view target) const {
  for (;;) {
    // The first entry wins when a name is configured twice.
    auto found = std::find_if(per_target_.begin(), per_target_.end(),
                              [&](const auto& entry) { return entry.first == target; });
    if (found != per_target_.end()) return found->second;
    // "a::b::c" is tried as such, then as "a::b" and "a", before the fallback applies.
    const std::size_t cut = target.rfind("::");
    if (cut == std::string_view::npos) return fallback_;
    target = target.substr(0, cut);
  }
}

const LevelFilter& program_filter() {
  static const LevelFilter filter(spdlog::level::info, {{std::string(library_target), spdlog::level::warn}});
  return filter;
}

}  // namespace lv_app_lib::support
