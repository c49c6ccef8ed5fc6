#pragma once
// Which records are kept: a level per target name, where a name also covers every target that
// continues it with "::" and further segments, and a default level for the rest.

#include <spdlog/common.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lv_app_lib::support {

class LevelFilter {
 public:
  using Level = spdlog::level::level_enum;

  LevelFilter(Level fallback, std::vector<std::pair<std::string, Level>> per_target);

  // The level of the nearest configured name: `target` itself, then each of its "::" parents.
  Level level_for(std::string_view target) const;

  bool passes(std::string_view target, Level level) const { return level >= level_for(target); }

 private:
  Level fallback_;
  std::vector<std::pair<std::string, Level>> per_target_;
};

// Everything that logs through GLib (GTK, GDK, GLib and GIO, WebKit, libsoup) logs under this name.
inline constexpr std::string_view library_target = "glib";

// Info and above; the libraries' own records only at warning and above.
const LevelFilter& program_filter();

}  // namespace lv_app_lib::support
